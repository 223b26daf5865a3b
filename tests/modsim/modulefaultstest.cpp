// Faults a module can be given on purpose, and the EEPROM file that outlives a run.

#include "tests/modsim/moduletesthelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Modsim;
using namespace Modsim::testing;

TEST(ModuleFaults, AnswersAreShapedByTheFaultOptions)
{
    const Bytes probe = bytes("*?");
    const Bytes read0010 = readFrame(0xB4, 0, 0x0010);
    const Bytes read0011 = readFrame(0xB4, 0, 0x0011);
    // The default identification, the probe's answer when no option changes it.
    const Bytes ident = bytes(ModuleOptions().identification);

    // set adjusts a default ModuleOptions before the module is built, and received is the whole
    // byte sequence sent to it.
    struct Case
    {
        const char *what;
        std::function<void(ModuleOptions &)> set;
        Bytes received;
        Bytes expected;
    } cases[] = {
        {"silent probe", [](ModuleOptions &o) { o.silent = true; }, probe, {}},
        {"silent read", [](ModuleOptions &o) { o.silent = true; }, read0010, {}},
        {"own identification", [](ModuleOptions &o) { o.identification = "hlv k220"; }, probe,
         bytes("hlv k220")},
        {"no reply at 0010",
         [](ModuleOptions &o) {
             // Registers listed in noReplyAt get no answer, while the neighbouring register 0011
             // in the next case still does.
             o.noReplyAt = {0x0010, 0x013A};
         },
         read0010,
         {}},
        {"reply at 0011",
         [](ModuleOptions &o) {
             o.noReplyAt = {0x0010, 0x013A};
         },
         read0011, word(0xB40011)},
        {"short register reply", [](ModuleOptions &o) { o.shortReplies = true; }, read0010,
         bytes({0xB4, 0x00})},
        {"short replies leave the probe whole", [](ModuleOptions &o) { o.shortReplies = true; },
         probe, ident},
        {"extra bytes behind a value", [](ModuleOptions &o) { o.extraBytes = 2; }, read0010,
         bytes({0xB4, 0x00, 0x10, kExtraByte, kExtraByte})},
        {"no extra bytes without an answer",
         [](ModuleOptions &o) { o.extraBytes = 2; },
         bytes("*#"),
         {}},
    };
    // A fresh module per case keeps one case's options and state out of the next.
    for (const Case &c : cases) {
        ModuleOptions options;
        c.set(options);
        Module module(options);
        EXPECT_EQ(answerTo(module, c.received), c.expected) << c.what;
    }
}

// Every frame taken counts toward the limit, answered or not. The probe and the reset use up the
// two, so the third and fourth frames get nothing, yet framesTaken still counts all four.
TEST(ModuleFaults, MuteAfterAnswersOnlyTheFirstFrames)
{
    ModuleOptions options;
    options.muteAfterFrames = 2;
    Module module(instant(options));
    EXPECT_FALSE(answerTo(module, bytes("*?")).empty());
    answerTo(module, bytes("*#")); // a frame without an answer counts too
    EXPECT_TRUE(answerTo(module, bytes("*?")).empty());
    EXPECT_TRUE(answerTo(module, readFrame(0xB4, 0, 0x0010)).empty());
    EXPECT_EQ(module.framesTaken(), 4);
}

// programmingSeconds 0 makes go available at once. Both go and the data word are cut to two bytes
// before the one extra byte is appended.
TEST(ModuleFaults, ShortAndExtraApplyToBootLoaderAnswersToo)
{
    ModuleOptions options;
    options.shortReplies = true;
    options.extraBytes = 1;
    options.programmingSeconds = 0;
    Module module(instant(options));
    enterBootLoader(module);
    loadImage(module, {0x010203}, 0);
    EXPECT_EQ(answerTo(module, kBootRead, 1), bytes({'g', 'o', kExtraByte}));
    EXPECT_EQ(answerTo(module, kBootRead, 1), bytes({0x01, 0x02, kExtraByte}));
}

// Each test gets a fresh temporary folder, so no EEPROM file exists until the test writes one or a
// module saves.
class EepromFileTest : public ::testing::Test
{
protected:
    ModuleOptions withEeprom() const
    {
        ModuleOptions options = instant();
        options.eepromPath = path().toStdString();
        return options;
    }
    QString path() const { return m_folder.filePath("eeprom.txt"); }
    void writeFile(const QByteArray &text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_folder;
};

TEST_F(EepromFileTest, SavedRegistersSurviveARestart)
{
    {
        Module module(withEeprom());
        std::string error;
        // A missing file loads as an empty EEPROM rather than failing.
        ASSERT_TRUE(module.loadEeprom(error)) << error << " (a missing file is an empty EEPROM)";
        answerTo(module, writeFrame(0xB4, 0x02, 0x01FF, 0x12AB34));
        answerTo(module, saveFrame(0xB4));
        // This write at 0xB6 has no save after it, so after the restart its register reads as an
        // unwritten one.
        answerTo(module, writeFrame(0xB6, 0x00, 0x0001, 0x999999)); // written, not saved
        // No warnings means the save reached the file.
        EXPECT_TRUE(module.takeWarnings().empty());
    }
    Module restarted(withEeprom());
    std::string error;
    ASSERT_TRUE(restarted.loadEeprom(error)) << error;
    EXPECT_EQ(answerTo(restarted, readFrame(0xB4, 0x02, 0x01FF)), word(0x12AB34));
    EXPECT_EQ(answerTo(restarted, readFrame(0xB6, 0x00, 0x0001)), word(0xB60001));
}

TEST_F(EepromFileTest, FileWrittenByHandIsRead)
{
    // The accepted hand-written format includes # comment lines, blank lines, CRLF endings and
    // lower-case hex digits.
    writeFile("# comment\r\n\nB2 04 013a abcdef\r\n");
    Module module(withEeprom());
    std::string error;
    ASSERT_TRUE(module.loadEeprom(error)) << error;
    EXPECT_EQ(answerTo(module, readFrame(0xB2, 0x04, 0x013A)), word(0xABCDEF));
}

TEST_F(EepromFileTest, MalformedFileIsRefusedAndKept)
{
    // The second line differs from the first only in a five-digit value, and the error must name
    // that line.
    const QByteArray text = "B4 00 01FF 123456\nB4 00 01FF 12345\n";
    writeFile(text);
    Module module(withEeprom());
    std::string error;
    EXPECT_FALSE(module.loadEeprom(error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A refused file is left exactly as it was, not rewritten.
    EXPECT_EQ(file.readAll(), text);
}

// A save to a path that cannot be written gives one warning naming the file. The value still
// survives a *# reset in the module's own memory.
TEST_F(EepromFileTest, SaveThatCannotBeWrittenIsReported)
{
    ModuleOptions options = instant();
    options.eepromPath = m_folder.filePath("missing/folder/eeprom.txt").toStdString();
    Module module(options);
    answerTo(module, writeFrame(0xB4, 0x00, 0x0001, 0x000001));
    answerTo(module, saveFrame(0xB4));
    const auto warnings = module.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("eeprom.txt"), std::string::npos) << warnings[0];
    answerTo(module, bytes("*#"));
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0x00, 0x0001)), word(0x000001))
        << "the module itself still holds what it saved";
}
