#include "link/cancellation.h"
#include "ostrel/core/mainsub.h"
#include "records/recordstore.h"
#include "tests/ostrel/quietconsole.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace Link;
using namespace Ostrel;

// Each Update Module run leaves one station record, in the SQLite file the settings name,
// against the simulated module.

namespace {

using namespace Records;

class UpdateRecord : public ::testing::Test
{
protected:
    UpdateRecord() { useRecordsFile(m_dir.filePath("records.sqlite")); }
    ~UpdateRecord() override { useRecordsFile(QString()); }

    static void useRecordsFile(const QString &path)
    {
        QSettings settings(QSettings::UserScope, "Holvar", "records");
        if (path.isEmpty())
            settings.remove("Records/Path");
        else
            settings.setValue("Records/Path", path);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // One Update Module run with the given update image, against a module started with
    // the given options (none: no device behind COM1).
    UpdateResult update(const QString &image,
                        const std::optional<QStringList> &module = QStringList())
    {
        if (module) {
            ports.map(1, ports.devicePath("module"));
            EXPECT_TRUE(modsim.start(ports.devicePath("module"), *module));
        }
        console.chosenImage = image;
        MainSub mainSub(console, cancellation);
        mainSub.state().UsbPort = 1;
        mainSub.state().ZeroImagePath = writeFile("usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
        mainSub.state().BurnImagePath = writeFile("usb_burn.enc", "10,20,30\r\n");
        return mainSub.updateSequence().UpdateModule(console);
    }

    QList<Record> records()
    {
        RecordStore store;
        EXPECT_TRUE(store.open(m_dir.filePath("records.sqlite"))) << store.error().toStdString();
        QList<Record> all;
        EXPECT_TRUE(store.list({}, &all, true)) << store.error().toStdString();
        return all;
    }

    QTemporaryDir m_dir;
    PortMapFixture ports;
    ModsimProcess modsim;
    Cancellation cancellation;
    QuietConsole console;
};

const QByteArray Image = "1193046, 0\r\n291\r\n16777215,7\r\n1223629\r\n42\r\n";

TEST_F(UpdateRecord, APassedUpdateKeepsItsImagesAndPhases)
{
    const QString image = writeFile("k220.enc", Image);
    const UpdateResult result = update(image);
    ASSERT_TRUE(console.messageText().contains("VERIFY PASSED"))
        << console.messageText().toStdString();
    EXPECT_TRUE(console.messages.isEmpty());

    const QList<Record> all = records();
    ASSERT_EQ(all.size(), 1);
    const Record &record = all[0];
    EXPECT_EQ(record.kind, Kind::Update);
    EXPECT_EQ(record.tool, "ostrel");
    // The window's updates carry the tool's version (none was set before).
    EXPECT_EQ(record.toolVersion, PROJECT_VERSION);
    EXPECT_EQ(record.outcome, Outcome::Complete);
    EXPECT_EQ(record.verdict, Verdict::Pass);
    EXPECT_EQ(record.port, "COM1");
    EXPECT_EQ(record.device, ports.devicePath("module"));
    ASSERT_EQ(record.inputs.size(), 3);
    EXPECT_EQ(record.inputs[0].role, "blanking");
    EXPECT_EQ(record.inputs[1].role, "control");
    EXPECT_EQ(record.inputs[2].role, "image");
    EXPECT_EQ(record.inputs[2].name, image);
    EXPECT_EQ(record.inputs[2].size, Image.size());
    EXPECT_EQ(record.inputs[2].sha256,
              QCryptographicHash::hash(Image, QCryptographicHash::Sha256).toHex());
    ASSERT_EQ(record.phases.size(), 4);
    EXPECT_EQ(record.phases[0].name, "blanking");
    EXPECT_EQ(record.phases[0].outcome, "pass");
    EXPECT_GE(record.phases[0].checks, 1);
    EXPECT_EQ(record.phases[0].words, 4);
    EXPECT_EQ(record.phases[1], (Phase{"control", "pass", 0, 3, {}}));
    EXPECT_EQ(record.phases[2], (Phase{"update", "pass", 1, 7, {}})); // its ready check
    EXPECT_EQ(record.phases[3], (Phase{"verify", "pass", 0, 7, {}}));
    EXPECT_EQ(record.log, console.messageText());

    // The typed result the record was made from.
    EXPECT_EQ(result.outcome, RunOutcome::Complete);
    EXPECT_EQ(result.verdict, Verdict::Pass);
    EXPECT_EQ(result.phases, record.phases);
    EXPECT_TRUE(result.bootModeSent);
    EXPECT_TRUE(result.blankingConfirmed);
    EXPECT_TRUE(result.finalResetSent);
    EXPECT_EQ(result.recordId, record.id);
}

// Each way an update ends short of a pass, as its typed result and its record say it.
TEST_F(UpdateRecord, AnUpdateThatDoesNotPassSaysHowItEnded)
{
    const struct
    {
        const char *name;
        std::optional<QStringList> module;
        QByteArray image;
        RunOutcome outcome;
        Verdict verdict;
        Outcome recorded;
        bool finalReset;
    } cases[] = {
        // Blanking never confirmed: the unit was not updated, whatever the pictures show.
        {"no go", QStringList{"--no-go"}, Image, RunOutcome::Complete, Verdict::Fail,
         Outcome::Complete, true},
        // Runs that never reached the module have no verdict on the unit.
        {"empty image", std::nullopt, "", RunOutcome::BadInput, Verdict::None, Outcome::BadInput,
         false},
        {"no device", std::nullopt, Image, RunOutcome::NoModule, Verdict::None, Outcome::NoModule,
         false},
    };
    int stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ports.map(1, QString());
        const UpdateResult result = update(writeFile("k220.enc", c.image), c.module);
        modsim.stop();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.finalResetSent, c.finalReset);
        const QList<Record> all = records();
        ASSERT_EQ(all.size(), ++stored);
        EXPECT_EQ(all[0].id, result.recordId);
        EXPECT_EQ(all[0].outcome, c.recorded);
        EXPECT_EQ(all[0].verdict, c.verdict);
        EXPECT_EQ(all[0].error.isEmpty(),
                  c.outcome == RunOutcome::Complete && c.verdict != Verdict::Fail);
    }
}

// The operator's Ctrl+C during the verify (at its first wait for the module, while it reads the
// module back): the phases that ran keep their outcome, and the verify it cut short is
// "not run", never a failure the Pareto would count.
TEST_F(UpdateRecord, APhaseCutShortByTheOperatorIsNotRunRatherThanFailed)
{
    console.onPhaseEnded = [this](const Phase &phase) {
        if (phase.name == QLatin1String("update"))
            QTimer::singleShot(0, [this] { cancellation.cancel(); });
    };
    const UpdateResult result = update(writeFile("k220.enc", Image));
    QStringList phases;
    for (const Phase &phase : result.phases)
        phases << phase.name + u' ' + phase.outcome;
    EXPECT_EQ(phases,
              QStringList({"blanking pass", "control pass", "update pass", "verify not run"}));
    const QList<Record> all = records();
    ASSERT_EQ(all.size(), 1);
    ASSERT_EQ(all[0].phases.size(), 4);
    EXPECT_EQ(all[0].phases[3].outcome, "not run");
    EXPECT_EQ(all[0].outcome, Outcome::Aborted);
}

TEST_F(UpdateRecord, ARecordThatCannotBeStoredIsSaidAfterTheRun)
{
    // A records file whose folder is a plain file can be neither made nor opened, even by
    // root.
    useRecordsFile(writeFile("not-a-folder", "x") + "/records.sqlite");
    update(writeFile("k220.enc", Image));
    EXPECT_TRUE(console.messageText().contains("VERIFY PASSED"));
    ASSERT_EQ(console.messages.size(), 1);
    EXPECT_TRUE(console.messages[0].startsWith("The record of this run could not be stored: "))
        << console.messages[0].toStdString();
}

} // namespace
