/*
 * Drives the register utility's script runs and buttons with the port closed, through the
 * UtilityTest fixture whose recorder stands in for the window. Each test is a table of scripts run
 * one after another in the same fixture, so it first puts back the boxes and lists it checks. It
 * then compares what the recorder drew: the controller and SFR boxes, the result log, the modal
 * messages, the progress bar and the validation error button. The cases show which message each
 * kind of faulty line gives and what each kind of line writes to the log.
 */
#include "tests/tessel/core/utilityfixture.h"

using namespace Tessel;

// Script lines and buttons with no module connected (the port closed).

namespace {

using ScriptExecution = UtilityTest;

// Lower-case command letters are accepted, and a box keeps a value even when it is rejected: "C 4"
// leaves 04 in the controller box while reporting an invalid address, and "S 06" leaves 06 while
// calling it invalid. With "c 1C2" the box ends up as C2.
TEST_F(ScriptExecution, ContextLinesSetTheBoxesInEitherCaseAndKeepRejectedValues)
{
    const struct
    {
        QString script, controller, sfr, result, message;
    } cases[] = {
        {"C b4\r\n", "B4", "00", "Controller Changed to B4\r\n", ""},
        {"c 1C2", "C2", "00", "Controller Changed to C2\r\n", ""},
        {"C 4\r\n", "04", "00", "\r\nC 4\r\n <------- \r\n", " Invalid Address "},
        {"C G2\r\n", "B2", "00", "\r\nC G2\r\n <------- \r\n",
         " Invalid Character In Controller Address"},
        {"C", "B2", "00", "\r\nC <------- \r\n", " Invalid Character In Controller Address"},
        {"s 2\r\n", "B2", "02", "Special Function Changed to 02\r\n", ""},
        {"S 06", "B2", "06", "\r\nS 06 <------- \r\n", " Invalid Special Function Value "},
        {"S 0.\r\n", "B2", "00", "\r\nS 0.\r\n <------- \r\n", " Invalid Character In SFR Value"},
    };
    for (const auto &c : cases) {
        // Every case shares one fixture, so the boxes go back to B2/00 and the message list is
        // emptied before each run; otherwise one case's change would show up in the next.
        utility.setControllerText("B2");
        utility.setSpecialFunctionText("00");
        bench.messages.clear();
        run(c.script);
        const std::string label = c.script.toStdString();
        EXPECT_EQ(bench.controller, c.controller) << label;
        EXPECT_EQ(bench.specialFunction, c.sfr) << label;
        EXPECT_EQ(bench.result, c.result) << label;
        EXPECT_EQ(bench.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << label;
    }
}

// A missing or bad register value and a missing comma are each reported on their own and the line
// goes no further. Under B3 the controller message comes with no closed-port report. Only a valid
// line under B2 reaches the closed port. Every V line leaves validation failed, even when only the
// closed port stopped it.
TEST_F(ScriptExecution, RegisterLinesReportOperandThenContextThenClosedPort)
{
    // Only the read line adds this second message after the controller one; the W and V lines
    // under B3 report the controller alone.
    const QString badBase = "Invalid Base Address or Special Function Address";
    const struct
    {
        QString controller, script, result;
        QStringList messages;
        bool validationFailed;
    } cases[] = {
        {"B2", "R 01FF\r\n", " Com Port is not Opent \r\n", {}, false},
        {"B2", "r\r\n", "\r\n <------- \r\n", {" Invalid Character in Register Value "}, false},
        {"B2", "R 0G\r\n", "\r\n <------- \r\n", {" Invalid Character in Register Value "}, false},
        {"B3", "R 01FF\r\n", "", {" Invalid Controller Address Selected", badBase}, false},
        {"B2", "W 01FF, 0\r\n", " Com Port is not Opent \r\n", {}, false},
        {"B2",
         "w 01FF 0\r\n",
         "w 01FF 0\r\n <------- \r\n",
         {" Missing Comma Between Register and Data"},
         false},
        {"B3", "W 01FF, 0\r\n", "", {" Invalid Controller Address Selected"}, false},
        // A validation that could not read the module has failed.
        {"B2", "V 01FF, 0\r\n", " Com Port is not Opent \r\n", {}, true},
        {"B2",
         "v 01FF 0",
         "v 01FF 0 <------- \r\n",
         {" Missing Comma Between Register and Data"},
         true},
        {"B3", "V 01FF, 0\r\n", "", {" Invalid Controller Address Selected"}, true},
    };
    for (const auto &c : cases) {
        utility.setControllerText(c.controller);
        bench.messages.clear();
        run(c.script);
        // The label holds the controller too, since the same script appears under both B2 and B3.
        const std::string label = (c.controller + " " + c.script).toStdString();
        EXPECT_EQ(bench.result, c.result) << label;
        EXPECT_EQ(bench.messages, c.messages) << label;
        EXPECT_EQ(utility.ValidationFailed(), c.validationFailed) << label;
        // The flag and the button are both compared, as they must agree after every run.
        EXPECT_EQ(bench.validationButton, c.validationFailed) << label;
    }
}

TEST_F(ScriptExecution, OtherLinesAndTheProgressBar)
{
    const struct
    {
        QString script, result;
        int maximum, value;
    } cases[] = {
        {"", "", 1, 0},
        {"* a\r\n* b\r\n* c\r\n", "* a\r\n\r* b\r\n\r* c\r\n\r", 4, 3},
        {"* a\r\n* b\r\n* c", "* a\r\n\r* b\r\n\r* c\r", 3, 2},
        {"\r\n", "\r <--- ??? \r\n", 2, 1},
        {"X 12\r\nX", "X 12\r <--- ??? \r\n <--- ??? \r\n", 2, 1},
        {"\tW 01FF, 0\n9\n", "\tW 01FF, 0 <--- ??? \r\n9 <--- ??? \r\n", 3, 2},
        // Blank-led and SKU lines are passed over without a word.
        {" R 01FF\r\n$HV-TQL483906-0127AE\r\n   \r\n", "", 4, 3},
    };
    for (const auto &c : cases) {
        // Set away from every expected value, so a run that left the bar alone would fail.
        utility.display().setProgressValue(7);
        run(c.script);
        const std::string label = c.script.toStdString();
        EXPECT_EQ(bench.result, c.result) << label;
        EXPECT_TRUE(bench.messages.isEmpty()) << label;
        EXPECT_EQ(bench.progressMax, c.maximum) << label;
        EXPECT_EQ(bench.progressVal, c.value) << label;
        EXPECT_FALSE(bench.progressShown) << label;
    }
}

TEST_F(ScriptExecution, UnrecognisedLinesHideTheBarUntilAResetLineShowsIt)
{
    QList<bool> shownAtMessages;
    // The callback runs inside each modal message, so the list records whether the bar was shown
    // at that moment.
    bench.onMessage = [&](const QString &) { shownAtMessages.append(bench.progressShown); };
    run("~\r\nX\r\n~\r\n#\r\n~\r\n");
    // Each save line (~) and the reset line (#) raise the closed-port message, four in all. The
    // bar shows at the first save, is hidden after X through the reset line's own message, and
    // shows again for the last save. Six pieces give maximum 6 and value 5.
    EXPECT_EQ(shownAtMessages, (QList<bool>{true, false, false, true}));
    EXPECT_EQ(bench.result, "Saving Register to EEprom\r\nX\r <--- ??? \r\n"
                            "Saving Register to EEprom\r\nResetting Module\r\n"
                            "Saving Register to EEprom\r\n");
    EXPECT_EQ(bench.messages, QStringList(4, " Com Port Has Not been Opened"));
    EXPECT_EQ(bench.progressMax, 6);
    EXPECT_EQ(bench.progressVal, 5);
}

TEST_F(ScriptExecution, ExecuteStartsCleanAndTheErrorButtonHidesOnlyItself)
{
    // "V 1 2" lacks the comma, so validation fails; the button then hides only itself and leaves
    // the flag set.
    run("V 1 2\r\n");
    ASSERT_TRUE(utility.ValidationFailed());
    utility.validationErrorClicked();
    EXPECT_FALSE(bench.validationButton);
    EXPECT_TRUE(utility.ValidationFailed());

    // Setting the button by hand shows that the next execute clears both the button and the flag
    // and replaces the old log.
    bench.validationButton = true;
    run("* only a comment\r\n");
    EXPECT_FALSE(utility.ValidationFailed());
    EXPECT_FALSE(bench.validationButton);
    EXPECT_EQ(bench.result, "* only a comment\r\n\r");
}

TEST_F(ScriptExecution, ButtonsWithThePortClosed)
{
    bench.command = "R 01FF\r\n";
    bench.result = "old log\r\n";
    // Reset clears the old log, reports the closed port and leaves the bar hidden.
    utility.resetAmplifier();
    EXPECT_EQ(bench.messages, QStringList{" Com Port Has Not been Opened"});
    EXPECT_TRUE(bench.result.isEmpty());
    EXPECT_FALSE(bench.progressShown);

    bench.messages.clear();
    // Each saveSettings asks "Are you Sure"; the No and Cancel answers leave the log and messages
    // untouched, and only Yes goes on to log the save and report the closed port.
    bench.answers = {Questions::Answer::No, Questions::Answer::Cancel, Questions::Answer::Yes};
    utility.saveSettings();
    utility.saveSettings();
    EXPECT_TRUE(bench.result.isEmpty());
    EXPECT_TRUE(bench.messages.isEmpty());
    utility.saveSettings();
    EXPECT_EQ(bench.questions, QStringList(3, "Are you Sure"));
    EXPECT_EQ(bench.result, "Saving Register to EEprom\r\n");
    EXPECT_EQ(bench.messages, QStringList{" Com Port Has Not been Opened"});

    // Clearing empties both the command and the result.
    utility.clearCommand();
    EXPECT_TRUE(bench.command.isEmpty());
    EXPECT_TRUE(bench.result.isEmpty());
}

} // namespace
