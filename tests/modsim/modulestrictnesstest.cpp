// What a module refuses: bytes outside frames, wrong fixed bytes, bytes during a reset
// or a save, characters sent with other line settings. Each is reported as an error.

#include "tests/modsim/moduletesthelpers.h"

#include <gtest/gtest.h>

using namespace Modsim;
using namespace Modsim::testing;

namespace {

// Keeps only the text of each error takeErrors returns, in order, so cases compare against plain
// string lists.
std::vector<std::string> errorTexts(Module &module)
{
    std::vector<std::string> texts;
    for (const ReceiveError &error : module.takeErrors())
        texts.push_back(error.text);
    return texts;
}

// Puts each text on its own line for failure messages. No texts give an empty string.
std::string joined(const std::vector<std::string> &texts)
{
    std::string all;
    for (const std::string &text : texts)
        all += text + "\n";
    return all;
}

} // namespace

TEST(ModuleStrictness, BytesThatAreNoFrameAndWrongFixedBytesAreReported)
{
    const Bytes ident = bytes(ModuleOptions().identification);
    Bytes oddRead = readFrame(0xB4, 0, 0x01FF);
    // The read frame's last byte, byte 7 counting from 1, becomes 05 instead of 00.
    oddRead.back() = 0x05;
    Bytes oddSave = saveFrame(0xB4);
    // Index 8 is the last of the nine bytes of a save frame, so the report names bytes 5 to 9 as
    // 00 00 00 00 01.
    oddSave[8] = 0x01;
    struct Case
    {
        const char *what;
        Bytes received;
        Bytes answer;
        std::vector<std::string> errors;
    } cases[] = {
        {"healthy frames", bytes("*?*#"), ident, {}},
        {"a byte before a frame", bytes("x*?"), ident, {"byte 78 outside a frame"}},
        {"a star with an unknown command",
         bytes("*Q*?"),
         ident,
         {"2A51 begins no frame the register firmware knows"}},
        {"a boot loader frame in the firmware",
         bytes({'*', 'z'}),
         {},
         {"2A7A begins no frame the register firmware knows"}},
        {"a read whose last byte is not 00 is still answered",
         oddRead,
         word(0xB401FF),
         {"frame 2A52B40001FF05: byte 7 is 05, the module expects 00"}},
        {"a save with a wrong trailing byte",
         oddSave,
         {},
         {"frame 2A57B4800000000001: bytes 5 to 9 are 0000000001, the module expects "
          "0000000000"}},
    };
    for (const Case &c : cases) {
        // Reset and save take no time, so the *# in the healthy case swallows nothing. Error texts
        // give bytes in hex, a stray x showing as 78 and *Q as 2A51.
        Module module(instant());
        EXPECT_EQ(answerTo(module, c.received), c.answer) << c.what;
        EXPECT_EQ(errorTexts(module), c.errors) << c.what;
    }

    // With reportFrameErrors off, the stray byte and the unknown command are still skipped and the
    // probe is still answered, but no error is recorded.
    ModuleOptions lenient = instant();
    lenient.reportFrameErrors = false;
    Module module(lenient);
    EXPECT_EQ(answerTo(module, bytes("x*Q*?")), ident);
    EXPECT_TRUE(errorTexts(module).empty()) << "--lenient-frames";
}

TEST(ModuleStrictness, BootLoaderFramesWithWrongFixedBytesAreReported)
{
    Module module(instant());
    enterBootLoader(module);
    // Three faults in one burst. The x frame's fixed bytes read 89 00 00. The R frame has 01 where
    // 00 belongs. W begins no boot loader frame. The first two are reported as five and six bytes
    // long.
    answerTo(module, bytes({'*', 'x', 0x89, 0, 0, '*', 'R', 0x88, 0, 1, 0, '*', 'W'}));
    EXPECT_EQ(errorTexts(module),
              (std::vector<std::string>{"frame 2A78890000: bytes 3 to 5 are 890000, the module "
                                        "expects 880000",
                                        "frame 2A5288000100: bytes 3 to 6 are 88000100, the "
                                        "module expects 88000000",
                                        "2A57 begins no frame the boot loader knows"}));
}

TEST(ModuleStrictness, WhatArrivesDuringAResetOrASaveIsLost)
{
    // Default options, so reset and save take their real time, unlike the instant modules used
    // elsewhere.
    const ModuleOptions timed;
    Module module;
    answerTo(module, bytes("*#"), 10);
    // The reset starts at 10. The probe at 10 + 1.8 - 0.1 = 11.7 lands 1.7 s into the 1.8 s reset
    // and is lost, and the report names its first byte, 2A.
    EXPECT_TRUE(answerTo(module, bytes("*?"), 10 + timed.resetSeconds - 0.1).empty());
    const std::string errors = joined(errorTexts(module));
    EXPECT_NE(errors.find("byte 2A arrived 1.700 s into the module's reset, which takes 1.800 s"),
              std::string::npos)
        << errors;
    // At exactly the end of the reset, 11.8, bytes are taken again and the probe is answered.
    EXPECT_FALSE(answerTo(module, bytes("*?"), 10 + timed.resetSeconds).empty());

    answerTo(module, saveFrame(0xB4), 20);
    // One second into the save that started at 20, the whole read is lost.
    EXPECT_TRUE(answerTo(module, readFrame(0xB4, 0, 0x01FF), 21).empty());
    EXPECT_NE(joined(errorTexts(module)).find("into the module's save"), std::string::npos);
    // If any byte of the lost read had been kept, this read would be misframed. The exact word
    // shows that the save dropped them all.
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0, 0x01FF), 20 + timed.saveSeconds), word(0xB401FF))
        << "nothing half-received is left over from the save";
}

TEST(ModuleStrictness, LineSettingsAreThoseOfARealReceiver)
{
    const Bytes ident = bytes(ModuleOptions().identification);
    const Bytes read = readFrame(0xB4, 0, 0x01FF);
    // With seven data bits the receiver takes the high first stop bit as its eighth data bit, so
    // 2A arrives as AA. With mark parity the always-high parity bit passes as an extra stop bit,
    // so the read goes through unreported.
    struct Case
    {
        const char *what;
        LineFormat format;
        Bytes received;
        Bytes answer;
        std::string error; // in the first error, empty: none
    } cases[] = {
        {"the work settings", {9600, 'n', 8, 2}, read, word(0xB401FF), ""},
        {"the probe with one stop bit", {9600, 'n', 8, 1}, bytes("*?"), ident, ""},
        {"a read with one stop bit",
         {9600, 'n', 8, 1},
         read,
         {},
         "frame 2A52B40001FF00 came with 1 stop bit"},
        {"another baud",
         {19200, 'n', 8, 2},
         bytes("*?"),
         {},
         "byte 2A sent at 19200,n,8,2 was lost"},
        {"seven data bits",
         {9600, 'n', 7, 2},
         bytes("*?"),
         {},
         "byte 2A sent at 9600,n,7,2 arrived as AA"},
        // Even parity puts a 1 behind "*" (three ones) and a 0 behind "?" (six ones).
        {"even parity", {9600, 'e', 8, 2}, bytes("*?"), {}, "byte 3F sent at 9600,e,8,2 was lost"},
        {"mark parity looks like a second stop bit", {9600, 'm', 8, 2}, read, word(0xB401FF), ""},
    };
    for (const Case &c : cases) {
        Module module(instant());
        EXPECT_EQ(answerTo(module, c.received, 0, c.format), c.answer) << c.what;
        const std::vector<std::string> errors = errorTexts(module);
        // Only the start of the first error is compared. Later errors and the rest of the first
        // text are left unchecked.
        if (c.error.empty())
            EXPECT_TRUE(errors.empty()) << c.what << ": " << joined(errors);
        else
            EXPECT_TRUE(!errors.empty() && errors[0].starts_with(c.error))
                << c.what << ": " << joined(errors);
    }

    // With anyLineSettings, a read sent at 19200 with one stop bit, wrong on both counts, is
    // answered and nothing is reported.
    ModuleOptions any = instant();
    any.anyLineSettings = true;
    Module module(any);
    EXPECT_EQ(answerTo(module, read, 0, {19200, 'n', 8, 1}), word(0xB401FF));
    EXPECT_TRUE(errorTexts(module).empty()) << "--any-line-settings";
}
