// The register firmware: probe, frame grammar, register reads and writes, save and reset.

#include "tests/modsim/moduletesthelpers.h"

#include <gtest/gtest.h>

using namespace Modsim;
using namespace Modsim::testing;

TEST(ModuleRegisters, ProbeIsAnsweredWithTheIdentificationText)
{
    // A fresh module with default options is enough here. The probe arrives at time 0 and no reset
    // or save is pending, so its whole answer is the identification text and nothing more.
    Module module;
    const Bytes answer = answerTo(module, bytes("*?"));
    EXPECT_NE(std::string(answer.begin(), answer.end()).find("HLV"), std::string::npos);
    EXPECT_EQ(answer, bytes(ModuleOptions().identification));
}

TEST(ModuleRegisters, FramesAreCutByCommandAndLengthOnly)
{
    const Bytes ident = bytes(ModuleOptions().identification);
    const Bytes b401ff = word(0xB401FF);
    // Each case pairs the bytes sent with everything that comes back. An empty expectation means
    // the bytes complete no frame the register firmware answers: a cut read, an unknown command or
    // a boot loader frame.
    struct Case
    {
        const char *what;
        Bytes received;
        Bytes expected;
    } cases[] = {
        {"stray bytes before a frame are dropped", bytes("xyz*?"), ident},
        {"a star with an unknown command is dropped", bytes("*Q*?"), ident},
        {"a star after a star starts the frame", bytes("**?"), ident},
        {"a read needs all 7 bytes", bytes({'*', 'R', 0xB4, 0, 0x01, 0xFF}), {}},
        {"7 bytes make the read", readFrame(0xB4, 0, 0x01FF), b401ff},
        {"a star inside a frame is data", readFrame(0xB4, 0, 0x2A2A), word(0xB42A2A)},
        {"boot loader frames mean nothing here", bytes({'*', 'x', 0x88, 0, 0, '*', 'z'}), {}},
        {"two frames in one burst", bytes("*?*?"),
         [&] {
             Bytes twice = ident;
             twice.insert(twice.end(), ident.begin(), ident.end());
             return twice;
         }()},
    };
    for (const Case &c : cases) {
        Module module;
        EXPECT_EQ(answerTo(module, c.received), c.expected) << c.what;
    }
}

TEST(ModuleRegisters, FrameIsNeverEndedBySilence)
{
    Module module;
    const Bytes frame = readFrame(0xB4, 0, 0x01FF);
    // Bytes 0 to 5 arrive at 0, 10, ... 50 and the last at 100. The long gaps never close or
    // discard the frame, so only the seventh byte yields an exchange, holding the whole frame and
    // its three-byte answer.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        EXPECT_FALSE(module.receive(frame[i], double(i) * 10)) << "byte " << i;
    const auto exchange = module.receive(frame.back(), 100);
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->frame, frame);
    EXPECT_EQ(exchange->answer, word(0xB401FF));
}

TEST(ModuleRegisters, ReadsAreAnsweredOnlyInTheRegisterContext)
{
    struct Case
    {
        int controller;
        int function;
        bool answered;
    } cases[] = {
        {0xB2, 0x00, true},  {0xC4, 0x04, true},  {0xBA, 0x02, true},  {0xB0, 0x00, false},
        {0xB3, 0x00, false}, {0xC6, 0x00, false}, {0x88, 0x00, false}, {0xB4, 0x01, false},
        {0xB4, 0x06, false}, {0xB4, 0x80, false},
    };
    // Each case reads address 013A. An answered read is the three-byte word and an unanswered one
    // yields no bytes, and a failing case prints its controller and function in hex.
    for (const Case &c : cases) {
        Module module;
        const Bytes answer = answerTo(module, readFrame(c.controller, c.function, 0x013A));
        EXPECT_EQ(answer.size(), c.answered ? 3u : 0u)
            << std::hex << c.controller << "/" << c.function;
    }
}

TEST(ModuleRegisters, DefaultContentIsDocumentedAndPredictable)
{
    Module module;
    // With function 00 the default word is the controller byte followed by the two address bytes,
    // B4 01 FF here. With function 02 the middle byte is 21. Other places are checked against
    // RegisterBank::defaultValue.
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x00, 0x01FF)), word(0xB401FF));
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x02, 0x01FF)), word(0xB421FF));
    EXPECT_EQ(answerTo(module, readFrame(0xC2, 0x04, 0x013A)),
              word(RegisterBank::defaultValue({0xC2, 0x04, 0x013A})));
}

TEST(ModuleRegisters, WriteSaveAndResetKeepTheSavedState)
{
    // Reset and save take no time here, so frames sent at time 0 right after *# or a save are not
    // lost.
    Module module(instant());
    answerTo(module, writeFrame(0xB4, 0x02, 0x01FF, 0x12AB34));
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x02, 0x01FF)), word(0x12AB34));
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x00, 0x01FF)), word(0xB401FF))
        << "another special function is another register";

    // After the reset the unsaved write is gone and the default B421FF is read again.
    answerTo(module, bytes("*#"));
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x02, 0x01FF)), word(0xB421FF))
        << "a reset forgets what was not saved";

    answerTo(module, writeFrame(0xB4, 0x02, 0x01FF, 0x12AB34));
    // The save names controller B2, yet the value under B4 survives the later write of zero and
    // the reset.
    answerTo(module, saveFrame(0xB2));
    answerTo(module, writeFrame(0xB4, 0x02, 0x01FF, 0x000000));
    answerTo(module, bytes("*#"));
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x02, 0x01FF)), word(0x12AB34))
        << "a reset restores the saved registers";
}

TEST(ModuleRegisters, WritesOutsideTheContextChangeNothing)
{
    Module module;
    answerTo(module, writeFrame(0xB3, 0x00, 0x0010, 0x123456));
    answerTo(module, writeFrame(0xB4, 0x01, 0x0010, 0x123456));
    // The bank is checked directly because reads at these two places are never answered, so a read
    // could not show whether the writes changed anything.
    for (const RegisterAddress &where :
         {RegisterAddress{0xB3, 0x00, 0x0010}, RegisterAddress{0xB4, 0x01, 0x0010}})
        EXPECT_EQ(module.registers().value(where), RegisterBank::defaultValue(where));
}
