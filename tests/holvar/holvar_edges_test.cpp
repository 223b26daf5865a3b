#include "tests/holvar/holvarprocess.h"

#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

// The command line's edges: a module that stops answering, ports that are silent or held,
// command lines that are wrong, and answers that are not a module's.

namespace {

class HolvarEdges : public HolvarTest
{
protected:
    void writeImages()
    {
        QDir(folder.path()).mkpath("images");
        writeFile("images/usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
        writeFile("images/usb_burn.enc", "10,20,30\r\n");
        writeFile("k220.enc", "1193046, 0\r\n291\r\n");
    }

    QJsonArray records(const QStringList &filter = {})
    {
        const HolvarResult list = holvar(QStringList{"records", "list", "--json"} + filter);
        // No run stored anything yet: a read command makes no records file, it says so.
        if (list.status == 5 && list.err.contains("there is no such file"))
            return {};
        EXPECT_EQ(list.status, 0) << list.err.toStdString();
        return QJsonDocument::fromJson(list.out).array();
    }
};

// Every register the dump tried is in the JSON, null where it gave no reply.
TEST_F(HolvarEdges, DumpListsEveryRegisterItTried)
{
    startModules({{1, {"--no-reply-at", "0010"}}});

    const HolvarResult gap = holvar({"dump", "--port", "COM1", "--json"});
    const QJsonArray registers = gap.json()["registers"].toArray();
    EXPECT_EQ(registers.size(), 310);
    QJsonValue at0010 = QJsonValue::Undefined;
    for (const QJsonValue &entry : registers)
        if (entry["address"] == "0010")
            at0010 = entry["value"];
    EXPECT_TRUE(at0010.isNull());
    EXPECT_EQ(gap.status, gap.json()["exitStatus"].toInt());
}

TEST_F(HolvarEdges, DumpJsonNamesThePortItTriedAndTheFileItWrote)
{
    startModules({{1, {"--silent"}}, {2, {}}});

    const HolvarResult silent = holvar({"dump", "--port", "COM1", "--json"});
    EXPECT_EQ(silent.status, 4);
    EXPECT_EQ(silent.json()["port"].toString(), "COM1");
    EXPECT_EQ(silent.json()["device"].toString(), ports.devicePath("module1"));

    // -o and --json together: the file gets the dump, standard output its JSON.
    const HolvarResult both = holvar({"dump", "--port", "COM2", "--json", "-o", "module.cfg"});
    EXPECT_EQ(both.status, 0) << both.err.toStdString();
    EXPECT_EQ(both.json()["output"].toString(), "module.cfg");
    EXPECT_EQ(both.json()["registers"].toArray().size(), 310);
    EXPECT_TRUE(readFile("module.cfg").startsWith("*C B4\r\n*S 00\r\nB4000000B40000\r\n"))
        << readFile("module.cfg").left(80).data();
}

// A silent port and a port another program holds are never updated: the first leaves a
// record that says no module was there, with no verdict; the second, never touched, none.
TEST_F(HolvarEdges, UpdateAllListsSilentAndHeldPortsWithoutTouchingThem)
{
    writeImages();
    startModules({{1, {"--silent"}}, {2, {}}});
    Link::Cancellation holding;
    Link::SerialPort held(holding);
    held.setCommPort(2);
    ASSERT_TRUE(held.setPortOpen(true)) << held.errorString().toStdString();

    const HolvarResult all =
        holvar({"update", "k220.enc", "--images", "images", "--all", "--json"});
    EXPECT_EQ(all.status, 4) << all.err.toStdString();
    const QJsonArray modules = all.json()["modules"].toArray();
    ASSERT_EQ(modules.size(), 1) << all.out.toStdString();
    EXPECT_EQ(modules[0]["port"].toString(), "COM2");
    EXPECT_EQ(modules[0]["verdict"].toString(), "unreachable");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_TRUE(
        modules[0]["reason"].toString().contains("in use by another program (process " + pid))
        << modules[0]["reason"].toString().toStdString();
    EXPECT_FALSE(all.err.contains("Permission error")) << all.err.toStdString();
    EXPECT_TRUE(records({"--kind", "update"}).isEmpty());

    // Named, the silent port ends at its probe with the same outcome in the JSON and the
    // record; the held one is left as it is.
    const HolvarResult named =
        holvar({"update", "k220.enc", "--images", "images", "--port", "COM1", "--port", "COM2",
                "--json", "--serial", "U1", "--serial", "U2"});
    EXPECT_EQ(named.status, 4) << named.err.toStdString();
    const QJsonArray both = named.json()["modules"].toArray();
    ASSERT_EQ(both.size(), 2);
    for (const QJsonValue &module : both) {
        EXPECT_EQ(module["verdict"].toString(), "unreachable");
        EXPECT_FALSE(module["reason"].toString().isEmpty());
    }
    held.setPortOpen(false);
    EXPECT_EQ(modsim.receivedFrames(0),
              QList<QByteArray>({Link::ProbeCommand(), Link::ProbeCommand()}));
    EXPECT_TRUE(modsim.receivedFrames(1).isEmpty());
    const QJsonArray kept = records({"--kind", "update"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0]["serial"].toString(), "U1");
    EXPECT_EQ(kept[0]["outcome"].toString(), "no module");
    EXPECT_EQ(kept[0]["verdict"].toString(), "none");
    EXPECT_EQ(kept[0]["id"].toString(), both[0]["recordId"].toString());
}

// Two `update --all` started together: each module is updated once, by one of them, and
// the other leaves no record of a module it never touched.
TEST_F(HolvarEdges, TwoRackUpdatesAtOnceUpdateEachModuleOnce)
{
    writeImages();
    startModules({{1, {}}, {2, {}}});
    const QStringList arguments{"update", "k220.enc", "--images", "images", "--all", "--json"};
    QProcess first;
    QProcess second;
    startHolvar(first, arguments);
    startHolvar(second, arguments);
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));

    QStringList updated;
    for (QProcess *process : {&first, &second}) {
        const QJsonObject json = QJsonDocument::fromJson(process->readAllStandardOutput()).object();
        for (const QJsonValue &module : json["modules"].toArray()) {
            if (module["verdict"] == "passed")
                updated << module["port"].toString();
            else
                EXPECT_EQ(module["verdict"].toString(), "unreachable");
        }
    }
    updated.sort();
    EXPECT_EQ(updated, QStringList({"COM1", "COM2"}));
    const QJsonArray kept = records({"--kind", "update"});
    EXPECT_EQ(kept.size(), 2);
    for (const QJsonValue &record : kept)
        EXPECT_EQ(record["verdict"].toString(), "pass");
}

// A wrong command line is said before any port is touched, with --json as a JSON object.
TEST_F(HolvarEdges, UsageErrorsBeforeAnyPortIsTouched)
{
    writeImages();
    writeFile("a.txt", "C B4\r\n");
    startModules({{1, {}}});
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"dump", "--controller", "B4", "--controller", "B6"}, "--controller given more than once"},
        {{"dump", "-o", "a.cfg", "--output", "b.cfg"}, "-o given more than once"},
        {{"run", "a.txt", "b.txt"}, "'run' takes FILE; left over: b.txt"},
        {{"--version", "extra"}, "--version takes nothing after it: 'extra'"},
        {{"update", "k220.enc", "--images", "images", "--all", "--serial", "A"},
         "--serial pairs with --port"},
        {{"update", "k220.enc", "--images", "images", "--port", "COM1", "--port", "COM2",
          "--serial", "A", "--serial", "A"},
         "--serial A given twice"},
        {{"records", "export", "--format", "csv", "--format", "jsonl"},
         "--format given more than once"},
        {{"records", "report", "--by", "sku", "--by", "day"}, "--by given more than once"},
        {{"records", "bogus"}, "Try 'holvar records --help'."},
        {{"records", "report", "--since", "2026-01-02", "--until", "2026-01-01"},
         "holvar: the period is empty: since 2026-01-02"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const HolvarResult result = holvar(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }

    // With --json the error is the JSON object too.
    for (const QStringList &arguments : {QStringList{"run", "a.txt", "--json", "--bogus"},
                                         QStringList{"dump", "--json", "-o", "-"}}) {
        const HolvarResult json = holvar(arguments);
        EXPECT_EQ(json.status, 2);
        EXPECT_EQ(json.json()["exitStatus"].toInt(), 2);
        EXPECT_TRUE(json.err.contains(json.json()["error"].toString().toUtf8()))
            << json.err.toStdString();
    }
    EXPECT_TRUE(modsim.receivedFrames().isEmpty());

    const HolvarResult help = holvar({"help", "help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: holvar COMMAND")) << help.out.toStdString();
}

// What a device that is not a module answered is shown, escaped; a device that floods the
// line is read no further than an identification's worth.
TEST_F(HolvarEdges, PortsProbeShowsWhatEachDeviceAnswered)
{
    startModules({{1, {"--ident", "HLV\\x01K220\\r\\n"}},
                  {2, {"--ident", "modem OK\\r\\n"}},
                  {3, {"--ident", QString(5000, u'x')}}});
    const HolvarResult result = holvar({"ports", "--probe"});
    const QStringList lines = result.outLines();
    ASSERT_GE(lines.size(), 3) << result.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith("present  HLV\\x01K220")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("answered \"modem OK\", which is not a module's"))
        << lines[1].toStdString();
    EXPECT_LT(lines[2].size(), 400) << lines[2].size();
    EXPECT_TRUE(lines[2].contains("(256 characters)")) << lines[2].toStdString();
}

// A signal that came before the program could handle it ends the run as one that comes
// later (an interrupted test has no banner); under nohup a closed terminal ends nothing.
TEST_F(HolvarEdges, SignalsAreHandledFromTheFirstMoment)
{
    startModules({{1, {}}});
    writeFile("w.cfg", "B40001FF000001\r\n*V 01FF, 000001\r\n");
    const struct
    {
        const char *name;
        void (*beforeStart)();
        int status;
        QJsonValue banner;
    } cases[] = {
        // Blocked from before the start, so it is pending when the program's first line runs.
        {"pending",
         [] {
             sigset_t hangUp;
             sigemptyset(&hangUp);
             sigaddset(&hangUp, SIGHUP);
             sigprocmask(SIG_BLOCK, &hangUp, nullptr);
         },
         130, QJsonValue()},
        {"nohup", [] { std::signal(SIGHUP, SIG_IGN); }, 0, QJsonValue("OK")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        childModifier = c.beforeStart;
        QProcess process;
        startHolvar(process, {"test", "w.cfg", "--port", "COM1", "--json"});
        childModifier = nullptr;
        ::kill(pid_t(process.processId()), SIGHUP);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status) << process.readAllStandardError().toStdString();
        const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        EXPECT_EQ(json["banner"], c.banner);
    }
}

// The station record names the account that ran the program when the environment names
// nobody (a service, a cron job).
TEST_F(HolvarEdges, TheOperatorIsTheAccountWhenTheEnvironmentNamesNobody)
{
    startModules({{1, {}}});
    writeFile("w.txt", "C B4\r\nS 00\r\nW 01FF, 000001\r\n");
    for (const char *name : {"USER", "USERNAME", "LOGNAME"})
        extraEnvironment.insert(name, QString());
    ASSERT_EQ(holvar({"run", "w.txt", "--port", "COM1"}).status, 0);
    const QJsonArray kept = records();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0]["operator"].toString(), QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
}

} // namespace
