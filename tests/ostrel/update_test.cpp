/*
 * Runs whole Update Module runs through the real window against the simulated module, one
 * simulator per test. The fixture writes the three images and starts the simulator behind a mapped
 * COM port. Each test then starts up by discovery or by typing, presses Update Module, and
 * compares several things: the log text, the colour, the pictures, the recorded phases and the
 * frames the simulator received. load, imageItems and updateFrames build and trim the frame lists,
 * so the expected protocol can be written in terms of image items.
 */
#include "tests/ostrel/ostrelwindowtest.h"

#include "link/frames.h"
#include "ostrel/core/imagefile.h"
#include "tests/support/modsimprocess.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace Link;
using namespace Ostrel;

namespace {

// Whole updates, each against its own simulated module. A run takes 15 s or more of the
// protocol's fixed waits, so every test checks all it can of the run it makes.
class OstrelUpdateTest : public OstrelWindowTest
{
protected:
    // The blanking image has four zero items and the control image has three items. chosenImage
    // refers to dialogs.fileName, so the scripted file dialog answers every run with the k220.enc
    // path.
    OstrelUpdateTest()
    {
        writeFile("usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
        writeFile("usb_burn.enc", "10,20,30\r\n");
        // Item 5 is 12ABCD in hexadecimal; 16777215 goes out as FF FF FF. A blank line
        // and no line end after the last item, as some editors leave a file.
        chosenImage = writeFile("k220.enc", "1193046, 0\r\n291\r\n\r\n16777215,7\r\n1223629\r\n42");
    }

    // Starts the simulated module with these options behind COMn.
    void startModule(int com, const QStringList &options)
    {
        // Naming the device module<com> gives "module1" for COM1, which is the path the loss
        // messages below expect inside their parentheses.
        const QString device = ports.devicePath(QString("module%1").arg(com));
        ASSERT_TRUE(modsim.start(device, options));
        // The port is mapped only after the simulator has been started on that device.
        ports.map(com, device);
    }

    // Gives the frames one image's load sends: a begin, one word frame per item in file order, and
    // an end. The four-item blanking image gives six frames.
    static QList<QByteArray> load(const QList<qint32> &items)
    {
        QList<QByteArray> frames{LoadBeginCommand()};
        for (qint32 item : items)
            frames << LoadWordCommand(item);
        return frames << LoadEndCommand();
    }

    QList<qint32> imageItems(const QString &name) const
    {
        // Parses with the tool's own ImageFile, so the blank line and the missing final line end
        // count the same way here. For k220.enc that gives seven items: 1193046, 0, 291, 16777215,
        // 7, 1223629, 42.
        return ImageFile::read(QDir(startFolder.path()).filePath(name)).items();
    }

    // The frames of the update run (the discovery's probe left out).
    QList<QByteArray> updateFrames() const
    {
        QList<QByteArray> frames = modsim.receivedFrames();
        // removeAll drops every probe, so the list starts at the run's boot-mode frame.
        frames.removeAll(ProbeCommand());
        return frames;
    }

    // The tool closed the port at the end of its run.
    void expectPortClosed()
    {
        EXPECT_FALSE(mainSub.port().PortOpen());
        EXPECT_TRUE(modsim.waitUntilReleased());
        const QList<ModsimProcess::LogEntry> log = modsim.readLog();
        ASSERT_FALSE(log.isEmpty());
        // The log is searched from its end with reverse iterators, skipping entries that are
        // neither open nor close. The check is on the most recent port event, not on the last
        // entry.
        auto last = std::find_if(log.rbegin(), log.rend(), [](const auto &entry) {
            return entry.dir == ModsimProcess::LogEntry::Open ||
                   entry.dir == ModsimProcess::LogEntry::Close;
        });
        ASSERT_NE(last, log.rend());
        EXPECT_EQ(last->dir, ModsimProcess::LogEntry::Close);
    }

    ModsimProcess modsim;
};

// These lines are logged before blanking's ready checks report anything, whatever happens after.
const QString HeadOfEveryRun = "Opening the USB port..\r\n"
                               "Setting the Boot Mode for download...\r\n"
                               "Reseting the Module..\r\n"
                               "Loading Blanking file to module...\r\n";
// These lines follow a confirmed blanking and run up to the start of the update load. Control and
// update are loaded with no ready check between them.
const QString AfterBlanking = "EEPROM Zeroed \r\n"
                              "Reseting the Module..\r\n"
                              "Loading Control file to module...\r\n"
                              "Loading Update file to module...\r\n";

TEST_F(OstrelUpdateTest, FindsTheModuleAtStartUpAndPassesAnUpdate)
{
    // COM1 absent, COM2 silent, the module on COM3.
    const QString silent = ports.devicePath("silent");
    const QString module = ports.devicePath("module");
    ASSERT_TRUE(modsim.start({{silent, {"--silent"}}, {module, {"--paced"}}}));
    ports.map(2, silent);
    ports.map(3, module);

    // Main probes the ports in order. COM1 has no device and the silent one never answers, so COM3
    // is the first that does.
    ASSERT_TRUE(mainSub.startUp().Main());
    EXPECT_EQ(messageText(), welcomeText() + "...USB port found on COM3\r\n");
    EXPECT_EQ(selector()->currentText(), "USB on port COM3");
    EXPECT_EQ(selector()->count(), 8);
    EXPECT_EQ(mainSub.state().UsbPort, 3);
    EXPECT_TRUE(updateButton()->isEnabled());
    // Start-up leaves keyboard focus on Update Module once a module is found.
    EXPECT_EQ(form.focusWidget(), updateButton());

    pressUpdateModule();

    // A bare "\r\n" after the head means blanking was confirmed at its first check, with no
    // dashes.
    EXPECT_EQ(messageText(), HeadOfEveryRun + "\r\n" + AfterBlanking +
                                 "Verifying EEPROM \r\n"
                                 "\r\n"
                                 "VERIFY PASSED\r\n"
                                 "Resetting Boot Mode for normal operation...\r\n"
                                 "Reseting the Module..\r\n");
    EXPECT_EQ(messageAlignment(), Qt::AlignRight);
    EXPECT_EQ(messageColour(), form.palette().color(QPalette::Text));
    EXPECT_TRUE(passPicture()->isVisible());
    // The pass picture shows a white background.
    EXPECT_EQ(passPicture()->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_TRUE(failPicture()->isHidden());
    EXPECT_EQ(mainSub.state().UpdateImagePath, chosenImage);
    EXPECT_TRUE(updateButton()->isEnabled());
    // The session's own account of the run: each phase, and the log the window shows.
    const UpdateResult &result = mainSub.updateSequence().lastResult();
    // Blanking made one check over 4 words. Control made no check over 3 words. Update made one
    // ready check over 7 words. Verify read back all 7 words.
    EXPECT_EQ(result.phases, (QList<Records::Phase>{{"blanking", "pass", 1, 4, {}},
                                                    {"control", "pass", 0, 3, {}},
                                                    {"update", "pass", 1, 7, {}},
                                                    {"verify", "pass", 0, 7, {}}}));
    EXPECT_EQ(result.verdict, Records::Verdict::Pass);
    EXPECT_TRUE(result.finalResetSent);
    EXPECT_EQ(result.log, messageText());

    const QList<qint32> update = imageItems("k220.enc");
    // The expected order is boot mode, reset, blanking load, one ready check, reset, control load,
    // update load, one ready check, one read-back per item, normal mode, and the final reset.
    QList<QByteArray> expected{BootModeCommand(), ResetCommand()};
    expected << load(imageItems("usb_zero.enc")) << BootReadCommand() << ResetCommand()
             << load(imageItems("usb_burn.enc")) << load(update) << BootReadCommand();
    for (qsizetype i = 0; i < update.size(); ++i)
        expected << BootReadCommand();
    expected << NormalModeCommand() << ResetCommand();
    // Index 1 is the second simulated device started above, the module on COM3; index 0 is the
    // silent one.
    const QList<QByteArray> frames = modsim.receivedFrames(1);
    EXPECT_EQ(frames.first(), ProbeCommand());
    EXPECT_EQ(frames.mid(1), expected);
    // 291 is 0x000123, so its load frame carries "*y" and the three bytes 00 01 23.
    EXPECT_TRUE(frames.contains(QByteArray("*y\x00\x01\x23", 5)));
    EXPECT_TRUE(frames.contains(QByteArray("*y\xFF\xFF\xFF", 5)));
    // Discovery may or may not have probed the silent device before COM3 answered, so either an
    // empty list or a single probe is accepted.
    EXPECT_TRUE(modsim.receivedFrames(0).isEmpty() ||
                modsim.receivedFrames(0) == QList<QByteArray>{ProbeCommand()});
    EXPECT_FALSE(mainSub.port().PortOpen());
    EXPECT_TRUE(modsim.waitUntilReleased(1));
    const auto log = modsim.readLog(1);
    // Equal counts mean that every open of the module's port, both start-up's probe and the run,
    // was matched by a close.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto &e) { return e.dir == ModsimProcess::LogEntry::Close; }),
              std::count_if(log.begin(), log.end(),
                            [](const auto &e) { return e.dir == ModsimProcess::LogEntry::Open; }));

    // The picture for the README: OSTREL_SNAPSHOT=path.png writes the window as it is now.
    if (const QString snapshot = qEnvironmentVariable("OSTREL_SNAPSHOT"); !snapshot.isEmpty()) {
        // Only when OSTREL_SNAPSHOT is set; the save's result is checked so a bad path fails the
        // test.
        EXPECT_TRUE(form.grab().save(snapshot)) << snapshot.toStdString();
    }
}

TEST_F(OstrelUpdateTest, AMismatchTurnsTheLogRedForGood)
{
    // Item 5 is 1223629, which is 12ABCD. The corrupted module reads it back as 12ABCE, and verify
    // stops at that first mismatch.
    startModule(1, {"--corrupt-word", "5"});
    ASSERT_TRUE(startUpByTyping("COM1"));
    pressUpdateModule();

    EXPECT_EQ(messageText(), HeadOfEveryRun + "\r\n" + AfterBlanking +
                                 "Verifying EEPROM \r\n"
                                 "Address 0005 = 12ABCE   expected 12ABCD\r\n"
                                 "*** VERIFY FAILED *** \r\n"
                                 "\r\n"
                                 "VERIFY FAILED\r\n"
                                 "Reseting the Module..\r\n");
    // A mismatch turns the log text pure red (255, 0, 0).
    EXPECT_EQ(messageColour(), QColor(255, 0, 0));
    EXPECT_TRUE(failPicture()->isVisible());
    EXPECT_TRUE(passPicture()->isHidden());
    const UpdateResult &result = mainSub.updateSequence().lastResult();
    ASSERT_EQ(result.phases.size(), 4);
    // The verify made no ready check and read six words (0 to 5) before failing at address 0005.
    EXPECT_EQ(result.phases[3], (Records::Phase{"verify", "fail", 0, 6, "0005"}));
    EXPECT_EQ(result.verdict, Records::Verdict::Fail);
    EXPECT_TRUE(result.finalResetSent);
    QList<QByteArray> frames = updateFrames();
    EXPECT_FALSE(frames.contains(NormalModeCommand()));
    // The total is one blanking check, one update ready check, and read-backs of words 0 to 5,
    // which makes 8.
    EXPECT_EQ(frames.count(BootReadCommand()), 1 + 1 + 6); // blanking, ready, words 0 to 5
    // After a failed verify the run skips normal mode and ends with the reset.
    EXPECT_EQ(frames.last(), ResetCommand());
    expectPortClosed();

    // A fresh module on the same COM1 lets a second run pass. Its log starts anew, but the red set
    // by the mismatch stays.
    startModule(1, {});
    pressUpdateModule();
    EXPECT_TRUE(messageText().endsWith("\r\nVERIFY PASSED\r\n"
                                       "Resetting Boot Mode for normal operation...\r\n"
                                       "Reseting the Module..\r\n"))
        << messageText().toStdString();
    EXPECT_TRUE(messageText().startsWith("Opening the USB port..\r\n")); // a fresh log...
    EXPECT_EQ(messageColour(), QColor(255, 0, 0));                       // ...still red
    EXPECT_TRUE(passPicture()->isVisible());
    EXPECT_TRUE(failPicture()->isHidden());
}

TEST_F(OstrelUpdateTest, BlankingConfirmedAtTheThirdCheckThenTheLoadIsNotConfirmed)
{
    // "go" only from the third ready check after each load: the update's one check fails.
    startModule(1, {"--go-from-check", "3"});
    ASSERT_TRUE(startUpByTyping("COM1"));
    pressUpdateModule();

    // The dashes number one fewer than the checks made: three checks give "--", and seven give
    // "------".
    EXPECT_EQ(messageText(), HeadOfEveryRun + "--\r\n" + AfterBlanking +
                                 "Program Failed!! Aborting \r\n"
                                 "\r\n"
                                 "VERIFY FAILED\r\n"
                                 "Reseting the Module..\r\n");
    EXPECT_TRUE(failPicture()->isVisible());
    EXPECT_TRUE(passPicture()->isHidden());
    // A failed load check turns no text red; only a verify mismatch does.
    EXPECT_EQ(messageColour(), form.palette().color(QPalette::Text));
    // The update's phase failed at its ready check; no verify was reached.
    EXPECT_EQ(mainSub.updateSequence().lastResult().phases,
              (QList<Records::Phase>{{"blanking", "pass", 3, 4, {}},
                                     {"control", "pass", 0, 3, {}},
                                     {"update", "fail", 1, 7, {}}}));

    QList<QByteArray> expected{BootModeCommand(), ResetCommand()};
    // Blanking needs three ready checks before its go. The update's single check gets no go, so
    // the reset follows it at once and nothing is read back.
    expected << load(imageItems("usb_zero.enc")) << BootReadCommand() << BootReadCommand()
             << BootReadCommand() << ResetCommand() << load(imageItems("usb_burn.enc"))
             << load(imageItems("k220.enc")) << BootReadCommand() << ResetCommand();
    EXPECT_EQ(updateFrames(), expected);
    expectPortClosed();
}

TEST_F(OstrelUpdateTest, BlankingNeverConfirmedEndsAfterTheSeventhCheck)
{
    startModule(1, {"--no-go"});
    ASSERT_TRUE(startUpByTyping("COM1"));
    pressUpdateModule();

    EXPECT_EQ(messageText(), HeadOfEveryRun +
                                 "------\r\n"
                                 "!!!! FAILED to Blank EEPROM Reseting the Module..\r\n");
    // Neither picture appears when blanking fails, yet the verdict is still Fail.
    EXPECT_TRUE(failPicture()->isHidden());
    EXPECT_TRUE(passPicture()->isHidden());
    const UpdateResult &result = mainSub.updateSequence().lastResult();
    EXPECT_EQ(result.phases, (QList<Records::Phase>{{"blanking", "fail", 7, 4, {}}}));
    EXPECT_EQ(result.verdict, Records::Verdict::Fail); // no picture, but not updated
    EXPECT_TRUE(result.finalResetSent);

    QList<QByteArray> expected{BootModeCommand(), ResetCommand()};
    expected << load(imageItems("usb_zero.enc"));
    // Blanking gives up after its seventh check without a go.
    for (int check = 0; check < 7; ++check)
        expected << BootReadCommand();
    expected << ResetCommand();
    EXPECT_EQ(updateFrames(), expected);
    expectPortClosed();
}

TEST_F(OstrelUpdateTest, AModuleThatVanishesMidLoadIsReportedAndTheToolGoesOn)
{
    // The probe, boot mode, reset, load begin and one word; then the cable is pulled.
    startModule(1, {"--hangup-after", "5"});
    ASSERT_TRUE(startUpByTyping("COM1"));
    pressUpdateModule();

    // The loss line names the COM port and its device path; the reason that follows is not
    // compared.
    const QString lost =
        "\r\n!!!! The USB port was lost: COM1 (" + ports.devicePath("module1") + ") was lost: ";
    EXPECT_TRUE(messageText().startsWith(HeadOfEveryRun + lost)) << messageText().toStdString();
    // Six line ends: the four head lines, plus the one opening the loss line and the one closing
    // it.
    EXPECT_EQ(messageText().count("\r\n"), 6) << messageText().toStdString();
    EXPECT_TRUE(failPicture()->isVisible());
    EXPECT_FALSE(mainSub.port().PortOpen());
    EXPECT_TRUE(updateButton()->isEnabled());
}

TEST_F(OstrelUpdateTest, AModuleThatVanishesDuringTheVerifyIsReportedAsLostNotAsAMismatch)
{
    // A twelve-item image makes the verify long enough for the cable to go in the middle of it.
    chosenImage = writeFile("k220.enc", "1,2,3,4,5,6,7,8,9,10,11,12\r\n");
    // The probe, boot mode, reset, blanking (6 frames) and its check, reset, control
    // (5), update (14) and its check: 31 frames. The cable goes after ten read-backs.
    startModule(1, {"--hangup-after", "41"});
    ASSERT_TRUE(startUpByTyping("COM1"));
    pressUpdateModule();

    const QString lost =
        "\r\n!!!! The USB port was lost: COM1 (" + ports.devicePath("module1") + ") was lost: ";
    const QString log = messageText();
    EXPECT_TRUE(
        log.startsWith(HeadOfEveryRun + "\r\n" + AfterBlanking + "Verifying EEPROM \r\n" + lost))
        << log.toStdString();
    // Twelve line ends: four head lines, one blank, four after blanking, one for the verify line,
    // and two around the loss line.
    EXPECT_EQ(log.count("\r\n"), 12) << log.toStdString(); // nothing after the loss's line
    // No "Address" line means the loss is not reported as a mismatch, and the colour stays the
    // default.
    EXPECT_FALSE(log.contains("Address")) << log.toStdString();
    EXPECT_EQ(messageColour(), form.palette().color(QPalette::Text));
    EXPECT_TRUE(failPicture()->isVisible());
    EXPECT_TRUE(passPicture()->isHidden());
    EXPECT_FALSE(mainSub.port().PortOpen());
    EXPECT_TRUE(updateButton()->isEnabled());
}

TEST_F(OstrelUpdateTest, AModulePulledAfterNormalModeIsSetSaysVerifiedAndLost)
{
    // The 26 frames up to the update's ready check, seven read-backs, then normal mode.
    startModule(1, {"--hangup-after", "34"});
    ASSERT_TRUE(startUpByTyping("COM1"));
    pressUpdateModule();

    // The loss is seen in the wait after normal mode or when the final reset goes out.
    const QString passed = HeadOfEveryRun + "\r\n" + AfterBlanking +
                           "Verifying EEPROM \r\n"
                           "\r\n"
                           "VERIFY PASSED\r\n"
                           "Resetting Boot Mode for normal operation...\r\n";
    QString log = messageText();
    ASSERT_TRUE(log.startsWith(passed)) << log.toStdString();
    log = log.mid(passed.size());
    // Depending on when the loss is seen, the final reset's line may or may not come before it, so
    // it is skipped if present.
    if (log.startsWith("Reseting the Module..\r\n"))
        log = log.mid(QString("Reseting the Module..\r\n").size());
    EXPECT_TRUE(log.startsWith("\r\n!!!! The USB port was lost: COM1 (" +
                               ports.devicePath("module1") + ") was lost: "))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\n!!!! The image was verified, but the module may not have been "
                             "set back to normal operation and reset.\r\n"))
        << log.toStdString();
    // Three line ends: one opening the loss line, and two around the closing note.
    EXPECT_EQ(log.count("\r\n"), 3) << log.toStdString();
    EXPECT_TRUE(failPicture()->isVisible());
    EXPECT_TRUE(passPicture()->isHidden());
    EXPECT_FALSE(mainSub.port().PortOpen());
    EXPECT_TRUE(updateButton()->isEnabled());
}

} // namespace
