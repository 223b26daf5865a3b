// The modsim command line: which link an option belongs to, and lines it refuses.

#include "modsim/simulatorcommandline.h"

#include <gtest/gtest.h>

using namespace Modsim;

namespace {

// Takes the arguments by value so that a brace list of string literals converts at each call site;
// it only forwards to parseCommandLine.
CommandLine parse(std::vector<std::string> arguments)
{
    return parseCommandLine(arguments);
}

} // namespace

// Options before the first --link become defaults that every link starts from, and options after a
// --link change only that link, so --paced reaches both links while --silent and --log stay with
// COM2.
TEST(CommandLine, OptionsBeforeTheFirstLinkApplyToAllAfterItToOne)
{
    // The --ident value holds literal backslash escapes, which the parser turns into carriage
    // return, line feed and the character with hex code 41. The --reply-delay value 2.5 comes back
    // as 0.0025, so that option is read in milliseconds.
    const CommandLine line =
        parse({"--paced", "--link", "/t/COM2", "--silent", "--log", "/t/2.log", "--link", "/t/COM3",
               "--ident", "LV\\r\\n\\x41", "--no-reply-at", "0010,013a", "--no-go-after-load",
               "3,1", "--reply-delay", "2.5", "--hangup-after", "4"});
    ASSERT_EQ(line.error, "");
    ASSERT_EQ(line.links.size(), 2u);
    const LinkOptions &com2 = line.links[0];
    const LinkOptions &com3 = line.links[1];
    EXPECT_EQ(com2.path, "/t/COM2");
    EXPECT_TRUE(com2.paced);
    EXPECT_TRUE(com2.module.silent);
    EXPECT_EQ(com2.logPath, "/t/2.log");
    // An unset hang-up count tests false, and only the link that --hangup-after followed gets the
    // 4.
    EXPECT_FALSE(com2.hangupAfterFrames);

    EXPECT_TRUE(com3.paced);
    EXPECT_FALSE(com3.module.silent);
    EXPECT_EQ(com3.logPath, "");
    EXPECT_EQ(com3.module.identification, "LV\r\nA");
    // The --no-reply-at list is read as hexadecimal register numbers into a set, so the order
    // given is not kept.
    EXPECT_EQ(com3.module.noReplyAt, (std::set<std::uint16_t>{0x0010, 0x013A}));
    // --no-go-after-load 3,1 also becomes a set, compared here in sorted order.
    EXPECT_EQ(com3.module.noGoAfterLoads, (std::set<int>{1, 3}));
    EXPECT_DOUBLE_EQ(com3.replyDelaySeconds, 0.0025);
    EXPECT_EQ(com3.hangupAfterFrames, 4);
}

TEST(CommandLine, RefusesWhatItCannotServe)
{
    // --mute-after refuses both a non-number and a negative count, while --hangup-after and
    // --go-from-check refuse 0. A five-digit hex register does not fit the 16-bit set, and an
    // empty list item is refused. An --ident with an unknown escape or a one-digit \x is refused.
    // A log or EEPROM given before the first link would be shared by two links, so it is refused.
    struct Case
    {
        std::vector<std::string> arguments;
        // Only a fragment that must appear somewhere in CommandLine::error; the rest of the
        // message may carry more context.
        const char *complaint;
    } cases[] = {
        {{}, "--link"},
        {{"--silent"}, "--link"},
        {{"--link"}, "needs a value"},
        {{"--link", "/t/a", "--bogus"}, "unknown option --bogus"},
        {{"--link", "/t/a", "--mute-after", "x"}, "--mute-after"},
        {{"--link", "/t/a", "--mute-after", "-1"}, "--mute-after"},
        {{"--link", "/t/a", "--hangup-after", "0"}, "--hangup-after"},
        {{"--link", "/t/a", "--go-from-check", "0"}, "--go-from-check"},
        {{"--link", "/t/a", "--reply-delay", "soon"}, "--reply-delay"},
        {{"--link", "/t/a", "--no-reply-at", "10000"}, "--no-reply-at"},
        {{"--link", "/t/a", "--no-reply-at", "0010,,0011"}, "--no-reply-at"},
        {{"--link", "/t/a", "--ident", "HLV\\q"}, "--ident"},
        {{"--link", "/t/a", "--ident", "HLV\\x4"}, "--ident"},
        {{"--link", "/t/a", "--link", "/t/a"}, "given twice"},
        {{"--log", "/t/l", "--link", "/t/a", "--link", "/t/b"}, "share the log"},
        {{"--eeprom", "/t/e", "--link", "/t/a", "--link", "/t/b"}, "share the EEPROM"},
    };
    for (const Case &c : cases) {
        const CommandLine line = parse(c.arguments);
        EXPECT_NE(line.error.find(c.complaint), std::string::npos)
            << "error \"" << line.error << "\" should mention \"" << c.complaint << "\"";
    }
}

// --help sets the help flag. The log kinds are padded with spaces so that they match whole words
// in the log format part of the help text, not letters inside option names.
TEST(CommandLine, HelpNamesEveryOptionAndTheLogFormat)
{
    EXPECT_TRUE(parse({"--help"}).help);
    const std::string help = helpText();
    for (const char *name : {"--link",
                             "--ident",
                             "--silent",
                             "--mute-after",
                             "--no-reply-at",
                             "--short-replies",
                             "--extra-bytes",
                             "--reply-delay",
                             "--byte-gap",
                             "--paced",
                             "--hangup-after",
                             "--program-time",
                             "--go-from-check",
                             "--no-go-after-load",
                             "--no-go",
                             "--corrupt-word",
                             "--eeprom",
                             "--log",
                             " rx ",
                             " tx ",
                             " frame ",
                             " line ",
                             " open ",
                             " hangup "})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

// With no options, each module waits a nonzero time for a reset and a save and reports frame
// errors. The time options take milliseconds, so 250 becomes 0.25 s and 100 becomes 0.1 s, and 0
// turns the reset wait off.
TEST(CommandLine, StrictByDefaultAndRelaxedByOption)
{
    // at(0) throws rather than reading past the end if the line yielded no link.
    const ModuleOptions strict = parse({"--link", "/t/a"}).links.at(0).module;
    EXPECT_GT(strict.resetSeconds, 0);
    EXPECT_GT(strict.saveSeconds, 0);
    EXPECT_TRUE(strict.reportFrameErrors);
    EXPECT_FALSE(strict.anyLineSettings);

    const CommandLine line =
        parse({"--link", "/t/a", "--reset-time", "0", "--save-time", "250", "--program-time", "100",
               "--lenient-frames", "--any-line-settings"});
    ASSERT_EQ(line.error, "");
    const ModuleOptions &relaxed = line.links.at(0).module;
    EXPECT_DOUBLE_EQ(relaxed.resetSeconds, 0);
    EXPECT_DOUBLE_EQ(relaxed.saveSeconds, 0.25);
    EXPECT_DOUBLE_EQ(relaxed.programmingSeconds, 0.1);
    EXPECT_FALSE(relaxed.reportFrameErrors);
    EXPECT_TRUE(relaxed.anyLineSettings);
}
