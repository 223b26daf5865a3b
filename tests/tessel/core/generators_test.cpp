/*
 * Exercises the script generators that work without a module. Generate Validation appends a V
 * block built from the W lines after a blank line, and Enter SKU Number puts a $ line on top for
 * each prompt. It also checks how Read Module Registers stops when the context is invalid or no
 * port is open. The fixture persists across table rows, so each iteration resets the controller,
 * messages, command and result itself.
 */
#include "tests/tessel/core/utilityfixture.h"

// The script generators that need no module, and the dump's refusals.

namespace {

using Generators = UtilityTest;

// The second row shows that W lines match in either case but only at the start of a line, and that
// #, ~, $, comment and indented lines are dropped. A W line that fails to parse is copied with a
// "* " prefix and adds one message. C and S lines are copied with their blanks removed.
TEST_F(Generators, ValidationLinesFollowTheWriteLinesAndCopyOnlyContextLines)
{
    const struct
    {
        QString controller, script, block;
        QStringList messages;
    } cases[] = {
        {"B4",
         "C B4\r\nS 00\r\nW 0000, B40000\r\nW 013B, 00000F\r\n",
         "C B4\r\nS 00\r\nV 0000,B40000\r\nV 013B,00000F\r\n",
         {}},
        {"B2",
         "R 1\r\nw 1ff, abc\r\n* c\r\n#\r\n~\r\n$x\r\n W 1,2\r\nV 1,2\r\nW 1 2\r\ns 02\r\nc\tb4",
         "V 01FF,000ABC\r\n* W 1 2\r\ns 02\r\ncb4\r\n",
         {" Missing Comma Between Register and Data"}},
        // C and S lines are copied, not run: the boxes decide whether a W line passes.
        {"B3",
         "C B4\r\nW 1,2\r\n",
         "C B4\r\n* W 1,2\r\n",
         {" Invalid Controller Address Selected"}},
        {"B2", "* nothing to validate", "", {}},
    };
    for (const auto &c : cases) {
        utility.setControllerText(c.controller);
        bench.messages.clear();
        bench.command = c.script;
        // A stale result is planted so that generation is seen to clear it.
        bench.result = "old\r\n";
        utility.generateValidation(bench.command);
        const std::string label = c.script.toStdString();
        EXPECT_EQ(bench.command, c.script + "\r\n" + c.block) << label;
        EXPECT_EQ(bench.messages, c.messages) << label;
        EXPECT_TRUE(bench.result.isEmpty()) << label;
    }
}

// Each answer is inserted at the top, so the last one entered ends up first; a cancelled prompt
// still adds a bare "$" line.
TEST_F(Generators, SkuLinesGoOnTop)
{
    bench.command = "W 1,2\r\n";
    bench.inputTexts = {"HV-TQL483906-0127AE", "HV-2"};
    utility.enterSkuNumber(bench.command);
    utility.enterSkuNumber(bench.command);
    utility.enterSkuNumber(bench.command); // cancelled: an empty answer
    EXPECT_EQ(bench.command, "$\r\n$HV-2\r\n$HV-TQL483906-0127AE\r\nW 1,2\r\n");
    ASSERT_EQ(bench.textInputs.size(), 3);
    EXPECT_EQ(bench.textInputs[0].title, "Holvar SKU");
    EXPECT_EQ(bench.textInputs[0].prompt, "Enter your 19 Character SKU Number." + QString(27, ' ') +
                                              "SKU Numbers have the following format" +
                                              QString(46, ' ') + "HV-TQL483906-0127AE ");
}

// Both runs replace the command box with just the C and S header lines. A bad controller stops
// with two messages and no result text. A valid context without an open port sets the progress
// range to 315 without showing it and logs the closed port once.
TEST_F(Generators, DumpKeepsTheHeaderLinesWhenItCannotRead)
{
    bench.command = "old script";
    utility.setControllerText("b3");
    utility.readModuleRegisters();
    EXPECT_EQ(bench.command, "C b3\r\nS 00\r\n");
    EXPECT_EQ(bench.controller, "B3");
    EXPECT_EQ(bench.messages, (QStringList{" Invalid Controller Address Selected",
                                           "Invalid Base Address or Special Function Address"}));
    EXPECT_TRUE(bench.result.isEmpty());

    bench.messages.clear();
    utility.setControllerText("b4");
    utility.setSpecialFunctionText("4");
    utility.readModuleRegisters();
    EXPECT_EQ(bench.command, "C b4\r\nS 04\r\n");
    EXPECT_EQ(bench.controller, "B4");
    EXPECT_EQ(bench.specialFunction, "04");
    EXPECT_EQ(bench.result, " Com Port is not Opent \r\n");
    EXPECT_TRUE(bench.messages.isEmpty());
    EXPECT_EQ(bench.progressMax, 315);
    EXPECT_FALSE(bench.progressShown);
}

} // namespace
