/*
 * Each case of the table below runs holvar once and then asks "records list --json" for the
 * records under that case's own serial number, so the records stay apart although every case
 * shares one records file and one set of simulated modules. The later tests run one scenario each:
 * a validation with no reply, a records folder that cannot be made, and an update across two
 * ports.
 */
#include "tests/holvar/holvarprocess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

// How each way a run, test or update ends reaches the line: the exit status, the JSON
// object and the station record all say the same, and none of them is read from the log.

namespace {

class HolvarTyped : public HolvarTest
{
protected:
    // Runs the "records list" command with the given filter and parses its output as a JSON array;
    // output that is not an array comes back as an empty array, so a size check then fails.
    QJsonArray listJson(const QStringList &filter)
    {
        const HolvarResult list = holvar(QStringList{"records", "list", "--json"} + filter);
        EXPECT_EQ(list.status, 0) << list.err.toStdString();
        return QJsonDocument::fromJson(list.out).array();
    }
};

// The opening that every run file shares; each case appends its own lines after it.
const QByteArray Writes = "C B4\r\nS 00\r\nW 01FF, 123456\r\n";

TEST_F(HolvarTyped, EachOutcomeIsTheSameInTheStatusTheJsonAndTheRecord)
{
    // COM1 healthy, COM2 without a reply at 01FF, COM3 hangs up after three frames (the
    // probe, a write, a read), COM4 has no device at all.
    startModules({{1, {}}, {2, {"--no-reply-at", "01FF"}}, {3, {"--hangup-after", "3"}}});
    const struct
    {
        const char *name;
        const char *command;
        const char *port;
        QByteArray file;
        int status;
        const char *verdict;       // the JSON's
        const char *recordOutcome; // nullptr: refused before the port, no record
        // Null exactly when recordOutcome is null.
        const char *recordVerdict;
    } cases[] = {
        {"pass", "run", "COM1", Writes + "V 01FF, 123456\r\n", 0, "passed", "complete", "pass"},
        {"mismatch", "run", "COM1", Writes + "V 01FF, 000000\r\n", 1, "failed", "complete", "fail"},
        {"no reply", "run", "COM2", Writes + "V 01FF, 123456\r\n", 1, "failed", "complete", "fail"},
        {"line not understood", "run", "COM1", Writes + "X 12\r\nV 01FF, 123456\r\n", 3,
         "bad input", nullptr, nullptr},
        {"blank lines", "run", "COM1", Writes + "\r\n \r\nV 01FF, 123456\r\n", 0, "passed",
         "complete", "pass"},
        {"test, line not understood", "test", "COM1",
         "B40001FF123456\r\nX 12\r\n*V 01FF, 123456\r\n", 3, "bad input", nullptr, nullptr},
        {"test, blank line", "test", "COM1", "B40001FF123456\r\n\r\n*V 01FF, 123456\r\n", 0,
         "passed", "complete", "pass"},
        {"no module", "run", "COM4", Writes, 4, "unreachable", "no module", "none"},
        {"device lost", "run", "COM3", Writes + "R 01FF\r\nW 01FF, 1\r\nV 01FF, 1\r\n", 4,
         "unreachable", "device lost", "fail"},
    };
    // All cases use the modules started once above, and each writes its own file and serial, so
    // one case's record never shows up in another's listing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Serial and file name come from the case name, spaces first, then commas: "test, line not
        // understood" becomes "test,-line-not-understood" and then "test--line-not-understood".
        const QString name = QString(c.name).replace(' ', '-').replace(',', '-');
        const QString file =
            writeFile(name + (c.command == QLatin1String("test") ? ".cfg" : ".txt"), c.file);
        const HolvarResult result =
            holvar({c.command, file, "--port", c.port, "--json", "--serial", name});
        EXPECT_EQ(result.status, c.status) << result.err.toStdString();
        const QJsonObject json = result.json();
        EXPECT_EQ(json["exitStatus"].toInt(), c.status);
        EXPECT_EQ(json["verdict"].toString(), c.verdict);
        // Only the status-4 cases ("no module", "device lost") must give a non-empty reason and
        // echo the port; every other case must leave "reason" out.
        if (c.status == 4) {
            EXPECT_FALSE(json["reason"].toString().isEmpty());
            EXPECT_EQ(json["port"].toString(), c.port);
        } else
            EXPECT_FALSE(json.contains("reason"));

        const QJsonArray listed = listJson({"--serial", name});
        // The cases with no record are the status-3 ones, which must leave nothing in the records
        // and no recordId in the JSON.
        if (!c.recordOutcome) {
            EXPECT_TRUE(listed.isEmpty());
            EXPECT_FALSE(json.contains("recordId"));
            continue;
        }
        // An ASSERT inside the loop returns from the whole test, so a wrong record count skips
        // every later case.
        ASSERT_EQ(listed.size(), 1);
        const QJsonObject record = listed[0].toObject();
        EXPECT_EQ(json["recordId"].toString(), record["id"].toString());
        EXPECT_EQ(record["outcome"].toString(), c.recordOutcome);
        EXPECT_EQ(record["verdict"].toString(), c.recordVerdict);
        // The record's error text is empty exactly when the status is not 4.
        EXPECT_EQ(record["error"].toString().isEmpty(), c.status != 4);
        // Told apart from the window's runs.
        EXPECT_TRUE(record["tool_version"].toString().endsWith(" (holvar)"))
            << record["tool_version"].toString().toStdString();
    }
}

TEST_F(HolvarTyped, AValidationWithoutAReplyReadsAsNull)
{
    // COM2 gives no reply at 01FF, so the run's single validation has nothing to read.
    startModules({{2, {"--no-reply-at", "01FF"}}});
    writeFile("quiet.txt", Writes + "V 01FF, 123456\r\n");
    const HolvarResult result = holvar({"run", "quiet.txt", "--port", "COM2", "--json"});
    const QJsonArray validations = result.json()["validations"].toArray();
    ASSERT_EQ(validations.size(), 1);
    EXPECT_TRUE(validations[0]["read"].isNull());
    EXPECT_FALSE(validations[0]["passed"].toBool());
}

TEST_F(HolvarTyped, AFailedModuleWhoseRecordIsLostKeepsItsFailureStatus)
{
    startModules({{1, {}}});
    writeFile("mismatch.txt", Writes + "V 01FF, 000000\r\n");
    writeFile("good.cfg", "B40001FF123456\r\n*V 01FF, 654321\r\n");
    // A data folder under a plain file: the records' folder cannot be made.
    writeFile("blocker", "");
    // Set after the fixture is built; startHolvar reads dataHome on each start, so every run below
    // points its data folder under the plain file "blocker".
    dataHome = path("blocker/data");
    for (const QStringList &arguments : {QStringList{"run", "mismatch.txt", "--port", "COM1"},
                                         QStringList{"test", "good.cfg", "--port", "COM1"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // Each command runs twice, as text and then with --json; both fresh processes fail to
        // store the record and must still end with status 1.
        const HolvarResult text = holvar(arguments);
        EXPECT_EQ(text.status, 1) << text.err.toStdString();
        EXPECT_TRUE(text.err.contains("The record of this run could not be stored: "))
            << text.err.toStdString();
        const HolvarResult json = holvar(arguments + QStringList{"--json"});
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(json.json()["exitStatus"].toInt(), 1);
        EXPECT_EQ(json.json()["verdict"].toString(), "failed");
    }
}

TEST_F(HolvarTyped, AnUpdateOfASilentPortIsNoModuleAndAnUnconfirmedBlankingFails)
{
    QDir(folder.path()).mkpath("images");
    writeFile("images/usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
    writeFile("images/usb_burn.enc", "10,20,30\r\n");
    writeFile("k220.enc", "1193046, 0\r\n291\r\n");
    // COM1 is silent and COM2's module refuses with --no-go; the update reads its two images from
    // the "images" folder by name.
    startModules({{1, {"--silent"}}, {2, {"--no-go"}}});
    const HolvarResult result = holvar(
        {"update", "k220.enc", "--images", "images", "--port", "COM1", "--port", "COM2", "--json"});
    // The whole run ends with 4 even though one module ends with 1.
    EXPECT_EQ(result.status, 4) << result.err.toStdString();
    const QJsonArray modules = result.json()["modules"].toArray();
    ASSERT_EQ(modules.size(), 2);
    EXPECT_EQ(modules[0]["verdict"].toString(), "unreachable");
    EXPECT_EQ(modules[0]["exitStatus"].toInt(), 4);
    EXPECT_FALSE(modules[0]["reason"].toString().isEmpty());
    EXPECT_EQ(modules[1]["verdict"].toString(), "failed");
    EXPECT_EQ(modules[1]["exitStatus"].toInt(), 1);
    EXPECT_TRUE(modules[1]["finalResetSent"].toBool());
    // The unit behind the refusing boot loader was not updated: a failure. The silent
    // port had no unit to judge: its record says so, with no verdict.
    const QJsonArray failed = listJson({"--kind", "update", "--verdict", "fail"});
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0]["id"], modules[1]["recordId"]);
    const QJsonArray none = listJson({"--kind", "update", "--verdict", "none"});
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0]["id"], modules[0]["recordId"]);
    EXPECT_EQ(none[0]["outcome"].toString(), "no module");
}

} // namespace
