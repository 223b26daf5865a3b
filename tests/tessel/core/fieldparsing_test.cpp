/*
 * Tests the register utility's text parsers as tables of input and expected output: NormalizeHex,
 * StripCommandLetter, and RegisterContext's CheckRegisterContext and SplitField. Each context row
 * builds a fresh SessionRecorder and RegisterContext, so messages and result text from one row
 * cannot leak into the next. On failure the rows pin down the exact message and which boxes or
 * fields were rewritten. A change to the order of checks or to the wording therefore shows up as a
 * specific failing row.
 */
#include "tessel/core/hexfields.h"
#include "tessel/core/registercontext.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <gtest/gtest.h>

using namespace Tessel;

namespace {

// Per the table, whitespace of any kind is dropped and letters are uppercased. Any non-hex
// character empties the whole result rather than being skipped, whether it is a dash, an "x"
// prefix or a non-ASCII letter. All-blank and null inputs also give an empty string.
TEST(FieldParsing, NormalizeHexKeepsDigitsSkipsBlanksAndVoidsOnForbiddenCharacters)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral(" 0a\tF\r\n"), QStringLiteral("0AF")},
        {QStringLiteral("b4"), QStringLiteral("B4")},
        {QStringLiteral("01-FF"), QString()},
        {QStringLiteral("0x10"), QString()},
        {QStringLiteral("12G"), QString()},
        {QStringLiteral("\u00e9"), QString()},
        {QStringLiteral(" \t\r\n"), QString()},
        {QString(), QString()},
        {QStringLiteral("0 1 f f"), QStringLiteral("01FF")},
    };
    // The streamed input labels the failing row, since the expected values alone do not say which
    // row it was.
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeHex(c.in), c.out) << c.in.toStdString();
}

// Exactly one leading character is removed, whatever it is, so the space after R survives; one- or
// zero-character input gives an empty string.
TEST(FieldParsing, StripCommandLetterDropsTheFirstCharacterOnly)
{
    EXPECT_EQ(StripCommandLetter(u"R 01FF"), u" 01FF");
    EXPECT_EQ(StripCommandLetter(u"RX"), u"X");
    EXPECT_TRUE(StripCommandLetter(u"R").isEmpty());
    EXPECT_TRUE(StripCommandLetter(u"").isEmpty());
}

// The rows show that the controller box is normalised before it is judged. " b4 " becomes "B4",
// "1B4" keeps its last two digits, and "4" is padded to "04" and then rejected. Text with a bad
// character, or with nothing hex left, stays as typed.
TEST(FieldParsing, CheckRegisterContextRewritesTheBoxesAndReportsTheFirstFailure)
{
    const struct
    {
        QString controller, sfr;
        bool ok;
        QString controllerAfter, sfrAfter, message;
    } cases[] = {
        {"", "00", false, "", "00", " Invalid Character In Controller Address"},
        {"   ", "00", false, "   ", "00", " Invalid Character In Controller Address"},
        {" b4 ", "00", true, "B4", "00", ""},
        {"4", "00", false, "04", "00", " Invalid Controller Address Selected"},
        {"1B4", "00", true, "B4", "00", ""},
        {"G2", "00", false, "G2", "00", " Invalid Character In Controller Address"},
        // The special-function box is not looked at when the controller fails.
        {"B3", "x", false, "B3", "x", " Invalid Controller Address Selected"},
        {"C4", "2", true, "C4", "02", ""},
        {"B2", "06", false, "B2", "06", " Invalid SFR Value Selected "},
        {"B2", "", false, "B2", "", " Invalid Character In SFR Value"},
    };
    for (const auto &c : cases) {
        SessionRecorder bench;
        RegisterContext context(bench.display());
        context.setText(RegisterContext::ControllerBox, c.controller);
        context.setText(RegisterContext::SpecialFunctionBox, c.sfr);
        const std::string label = (c.controller + "/" + c.sfr).toStdString();
        // CheckRegisterContext reports only through its return value, the boxes and the messages,
        // so the result pane must stay empty in every row.
        EXPECT_EQ(context.CheckRegisterContext(), c.ok) << label;
        EXPECT_EQ(bench.controller, c.controllerAfter) << label;
        EXPECT_EQ(bench.specialFunction, c.sfrAfter) << label;
        EXPECT_EQ(bench.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << label;
        EXPECT_TRUE(bench.result.isEmpty()) << label;
    }
}

// Valid rows show the address is fitted to four digits and the data to six. "W1,2" gives 0001 and
// 000002, while "W 123456, 1234567" keeps the last four and the last six digits.
TEST(FieldParsing, SplitFieldNormalisesOrRejectsWithItsMarkerLine)
{
    // A field that the parser did not reach before a step failed stays empty.
    const struct
    {
        QString line;
        bool valid;
        QString address, data, message;
    } cases[] = {
        {"W 01FF, 000000\r\n", true, "01FF", "000000", ""},
        {"W1,2", true, "0001", "000002", ""},
        {"w 0 1 f f,abcdef", true, "01FF", "ABCDEF", ""},
        {"W 123456, 1234567", true, "3456", "234567", ""},
        {"W 01FF 000000\r\n", false, "", "", " Missing Comma Between Register and Data"},
        {"W ,5", false, "", "", " Invalid Character in Register Field"},
        {"Write 01FF, 0", false, "", "", " Invalid Character in Register Field"},
        // The address is read before the data field fails.
        {"W 01FF,", false, "01FF", "", " Invalid Character in Data Field"},
        {"W 01FF, 00,00", false, "01FF", "", " Invalid Character in Data Field"},
    };
    for (const auto &c : cases) {
        SessionRecorder bench;
        RegisterContext context(bench.display());
        const RegisterOperand operand = context.SplitField(c.line);
        const std::string label = c.line.toStdString();
        EXPECT_EQ(operand.valid, c.valid) << label;
        EXPECT_EQ(operand.address, c.address) << label;
        EXPECT_EQ(operand.data, c.data) << label;
        if (c.valid) {
            EXPECT_TRUE(bench.messages.isEmpty()) << label;
            EXPECT_TRUE(bench.result.isEmpty()) << label;
        } else {
            EXPECT_EQ(bench.messages, QStringList{c.message}) << label;
            // A field failure echoes the offending line into the result with a marker appended,
            // beside exactly one message.
            EXPECT_EQ(bench.result, c.line + " <------- \r\n") << label;
        }
    }
}

// With a bad controller both operand fields are still parsed and filled, but valid is false. Only
// the context's message is recorded, and unlike a field failure no marker line is written.
TEST(FieldParsing, SplitFieldWithABadContextShowsOnlyTheContextMessage)
{
    SessionRecorder bench;
    RegisterContext context(bench.display());
    context.setText(RegisterContext::ControllerBox, "B3");
    const RegisterOperand operand = context.SplitField(u"W 01FF, 12");
    EXPECT_FALSE(operand.valid);
    EXPECT_EQ(operand.address, "01FF");
    EXPECT_EQ(operand.data, "000012");
    EXPECT_EQ(bench.messages, QStringList{" Invalid Controller Address Selected"});
    EXPECT_TRUE(bench.result.isEmpty());
}

} // namespace
