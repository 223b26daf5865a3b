/*
 * Checks the frame builders byte for byte against hand-written byte lists. It also checks how
 * `hexTextValue` parses typed hex text, and the six-digit text made from a three-byte register
 * answer.
 */
#include "link/answers.h"
#include "link/frames.h"

#include <gtest/gtest.h>

using namespace Link;

namespace {
// `char(v)` keeps each value's low byte, so 0xFF gives the byte FF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

TEST(Frames, EveryFrameByteForByte)
{
    struct Case
    {
        const char *name;
        QByteArray frame;
        QByteArray expected;
    };
    // The load-word cases show that only the low 24 bits are sent: 291 is 0x000123, -1 gives FF FF
    // FF, and 16777216 (0x1000000) gives 00 00 00.
    const Case cases[] = {
        {"probe", ProbeCommand(), bytes({0x2A, 0x3F})},
        {"reset", ResetCommand(), bytes({0x2A, 0x23})},
        {"read B4:00 01FF", ReadCommand(0xB4, 0x00, 0x01FF),
         bytes({0x2A, 0x52, 0xB4, 0x00, 0x01, 0xFF, 0x00})},
        {"dump read 013A", ReadCommand(0xB2, 0x04, 0x013A),
         bytes({0x2A, 0x52, 0xB2, 0x04, 0x01, 0x3A, 0x00})},
        {"write B4:02 01FF 12AB34", WriteCommand(0xB4, 0x02, 0x01FF, 0x12AB34),
         bytes({0x2A, 0x57, 0xB4, 0x02, 0x01, 0xFF, 0x12, 0xAB, 0x34})},
        {"save B2", SaveCommand(0xB2), bytes({0x2A, 0x57, 0xB2, 0x80, 0, 0, 0, 0, 0})},
        {"boot mode", BootModeCommand(), bytes({0x2A, 0x55})},
        {"normal mode", NormalModeCommand(), bytes({0x2A, 0x42})},
        {"load begin", LoadBeginCommand(), bytes({0x2A, 0x78, 0x88, 0x00, 0x00})},
        {"load word 0A0B0C", LoadWordCommand(0x0A0B0C), bytes({0x2A, 0x79, 0x0A, 0x0B, 0x0C})},
        {"load word 291", LoadWordCommand(291), bytes({0x2A, 0x79, 0x00, 0x01, 0x23})},
        {"load word 0", LoadWordCommand(0), bytes({0x2A, 0x79, 0, 0, 0})},
        {"load word -1", LoadWordCommand(-1), bytes({0x2A, 0x79, 0xFF, 0xFF, 0xFF})},
        {"load word 16777216", LoadWordCommand(16777216), bytes({0x2A, 0x79, 0, 0, 0})},
        {"load end", LoadEndCommand(), bytes({0x2A, 0x7A})},
        {"boot read", BootReadCommand(), bytes({0x2A, 0x52, 0x88, 0x00, 0x00, 0x00})},
    };
    // Frames are compared as spaced hex text, so a failure prints readable bytes rather than raw
    // binary.
    for (const Case &c : cases)
        EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' ')) << c.name;
}

TEST(Frames, HexTextReadsLikeTheBoxes)
{
    struct Case
    {
        const char *text;
        quint32 value;
    };
    // Spaces are skipped and case is ignored. Parsing stops at the first non-hex character, so
    // "G2" is 0 and "2G" is 2. Empty text is 0, and twelve F's give 0xFFFFFFFF.
    const Case cases[] = {
        {"B2", 0xB2}, {"b2", 0xB2}, {" b 2 ", 0xB2}, {"01FF", 0x01FF}, {"", 0},
        {"G2", 0},    {"2G", 0x2},  {"1B4", 0x1B4},  {"FFFFFFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexTextValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Answers, RegisterValueIsSixUpperCaseDigitsInArrivalOrder)
{
    // Each byte becomes two upper-case digits with leading zeros kept, in the order the bytes
    // arrived.
    EXPECT_EQ(registerValueText(bytes({0x01, 0xAB, 0x0C})), "01AB0C");
    EXPECT_EQ(registerValueText(bytes({0x00, 0x00, 0x07})), "000007");
}
