#include "tests/holvar/holvarprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// What holvar makes of the inputs a line's scripts get wrong: files that are not files,
// standard input and output, port names, control characters, and its conventions.

namespace {

using HolvarInput = HolvarTest;

TEST_F(HolvarInput, EveryInputThatIsNotARegularFileIsRefusedWithoutBlocking)
{
    writeFile("a.txt", "W 0001, 000001\r\n");
    ASSERT_EQ(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    QDir(folder.path()).mkpath("folder.cfg");
    // Larger than the cap, yet costs no disk: holes.
    QFile big(path("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(9 * 1024 * 1024));
    big.close();
    QFile::copy(path("big.txt"), path("big.cfg"));

    const struct
    {
        QString file;
        const char *reason;
    } inputs[] = {
        {"fifo", "not a regular file"},      {"folder.cfg", "is a folder"},
        {"/dev/zero", "not a regular file"}, {"big.txt", "larger than"},
        {"big.cfg", "larger than"},          {"missing.txt", "no such file"},
    };
    for (const auto &input : inputs) {
        for (const QStringList &arguments :
             {QStringList{"run", input.file}, QStringList{"test", input.file},
              QStringList{"diff", "a.txt", input.file},
              QStringList{"convert", input.file, "out.cfg"}}) {
            const QString what = arguments.join(' ');
            // A FIFO would keep it waiting for a writer: the timeout says it blocked.
            const HolvarResult result = holvar(arguments, 10000);
            EXPECT_EQ(result.status, 3) << what.toStdString() << ": " << result.err.toStdString();
            EXPECT_TRUE(
                result.err.startsWith("holvar: " + input.file.toLocal8Bit() + ": cannot be read: "))
                << what.toStdString() << ": " << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(input.reason)) << result.err.toStdString();
            EXPECT_LT(result.err.size(), 400) << what.toStdString();
            EXPECT_FALSE(QFile::exists(path("out.cfg"))) << what.toStdString();
        }
    }
}

TEST_F(HolvarInput, DashIsStandardInputAndStandardOutput)
{
    const QByteArray script = "C B4\r\nS 00\r\nW 01FF, 123456\r\n";
    const HolvarResult toFile = holvarWithInput({"convert", "-", "out.cfg"}, script);
    EXPECT_EQ(toFile.status, 0) << toFile.err.toStdString();
    EXPECT_EQ(readFile("out.cfg"), "*C B4\r\n*S 00\r\nB40001FF123456\r\n");
    EXPECT_FALSE(QFile::exists(path("-")));

    // The file's bytes as the file would hold them, not an escaped text.
    const HolvarResult back = holvar({"convert", "out.cfg", "-"});
    EXPECT_EQ(back.status, 0) << back.err.toStdString();
    EXPECT_TRUE(back.out.endsWith("W 01FF,123456\r\n")) << back.out.toStdString();

    const HolvarResult diff = holvarWithInput({"diff", "-", "out.cfg", "--json"},
                                              "C B4\r\nW 01FF, 000001\r\nW 0002, 000002\r\n");
    EXPECT_EQ(diff.status, 1) << diff.err.toStdString();
    const QJsonArray registers = diff.json()["registers"].toArray();
    ASSERT_EQ(registers.size(), 2);
    EXPECT_EQ(registers[0].toObject(), QJsonObject({{"controller", "B4"},
                                                    {"specialFunction", "00"},
                                                    {"address", "0002"},
                                                    {"a", "000002"},
                                                    {"b", QJsonValue()}}));
    EXPECT_EQ(registers[1].toObject()["a"], "000001");
    EXPECT_EQ(registers[1].toObject()["b"], "123456");

    const HolvarResult empty = holvarWithInput({"run", "-"}, "");
    EXPECT_EQ(empty.status, 3);
    EXPECT_TRUE(empty.err.contains("holvar: standard input: holds no script lines"))
        << empty.err.toStdString();
}

TEST_F(HolvarInput, ConvertWritesNothingForARejectedLineAndNamesIt)
{
    writeFile("bad.txt", "C B4\r\nW 0001, 000001\r\n* fine\r\nW 01G0, 000001\r\nW 0002, 2\r\n");
    writeFile("out.cfg", "the previous file\r\n");
    const HolvarResult result = holvar({"convert", "bad.txt", "out.cfg"});
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.err.contains(
        "holvar: bad.txt:4: Invalid Character in Register Field: W 01G0, 000001"))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("out.cfg: not written")) << result.err.toStdString();
    EXPECT_EQ(readFile("out.cfg"), "the previous file\r\n");
}

// A .cfg file's commented line reads back as a script line the writer cannot take: it is
// named by its line in the script read from the file, which the file's lines are not.
TEST_F(HolvarInput, ConvertNamesTheScriptLineOfARejectedLineReadFromACfgFile)
{
    writeFile("in.cfg", "B40001FF123456\r\n*W 1 2\r\n");
    writeFile("out.cfg", "the previous file\r\n");
    const HolvarResult result = holvar({"convert", "in.cfg", "out.cfg"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "holvar: in.cfg:2 (script line 4): Missing Comma Between Register and "
                          "Data: W 1 2\nholvar: out.cfg: not written, a line was rejected\n");
    EXPECT_EQ(readFile("out.cfg"), "the previous file\r\n");
}

TEST_F(HolvarInput, ControlCharactersAreShownAsEscapes)
{
    // A file name is input too: an ESC[2J in it must not clear the operator's screen.
    const HolvarResult result = holvar({"run", "x\x1b[2J\xc2\x9b.txt"}); // ESC, CSI
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.err.contains("x\\x1B[2J\\x9B.txt: cannot be read"))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains('\x1b'));
}

TEST_F(HolvarInput, APortNameThatIsNoPortIsAUsageErrorBeforeAnyPortIsTouched)
{
    // A module that answers: without the check, the run would search and write to it.
    startModules({{1, {}}});
    writeFile("a.txt", "W 0001, 000001\r\n");
    QDir(folder.path()).mkpath("folder");
    writeFile("file", "");
    writeFile("k.enc", "1\r\n");
    for (const QString &name :
         {QString(""), QString("COM"), QString("COM-1"), QString(" COM3"), QString("COM1 "),
          QString("COM0"), path("folder"), path("file"), path("no-such-device")}) {
        for (const QStringList &arguments :
             {QStringList{"run", "a.txt"}, QStringList{"test", "a.cfg"}, QStringList{"dump"},
              QStringList{"update", "k.enc"}}) {
            const HolvarResult result = holvar(arguments + QStringList{"--port", name});
            EXPECT_EQ(result.status, 2) << arguments.join(' ').toStdString() << " '"
                                        << name.toStdString() << "': " << result.err.toStdString();
            EXPECT_TRUE(result.err.contains("is neither COM1 to COM16 nor an existing device path"))
                << result.err.toStdString();
        }
    }
    EXPECT_TRUE(modsim.receivedFrames(0).isEmpty());
}

TEST_F(HolvarInput, WhyNoModuleWasReachedIsSaidPortByPort)
{
    startModules({{1, {"--silent"}}, {3, {}}});
    ports.map(2, path("unplugged"));
    // A module this user may not open (root passes over permissions: the runs give that up).
    const QString locked = QFileInfo(ports.devicePath("module3")).canonicalFilePath();
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    childModifier = [] {
        if (::geteuid() == 0)
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                    ::_exit(99);
    };
    writeFile("a.txt", "W 0001, 000001\r\n");
    writeFile("a.cfg", "B4000001000001\r\n");
    writeFile("k.enc", "1\r\n");
    for (const QStringList &arguments : {QStringList{"run", "a.txt"}, QStringList{"test", "a.cfg"},
                                         QStringList{"dump"}, QStringList{"update", "k.enc"}}) {
        const HolvarResult result = holvar(arguments);
        EXPECT_EQ(result.status, 4) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("holvar: COM1 (" +
                                        ports.devicePath("module1").toLocal8Bit() +
                                        "): the port opens, but no module answered on it"))
            << result.err.toStdString();
        EXPECT_TRUE(
            result.err.contains("holvar: COM2 (" + path("unplugged").toLocal8Bit() + "): absent"))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(
            "holvar: COM3 (" + ports.devicePath("module3").toLocal8Bit() +
            "): not permitted to open " + ports.devicePath("module3").toLocal8Bit() +
            ": on Debian, add yourself to the dialout group"))
            << result.err.toStdString();
    }

    // update --all names the ports it left out; the one it could not open may hide a
    // module, so it is listed as not updated.
    const HolvarResult all = holvar({"update", "k.enc", "--all"});
    EXPECT_EQ(all.status, 4);
    EXPECT_TRUE(all.err.contains("holvar: COM1 (" + ports.devicePath("module1").toLocal8Bit() +
                                 "): skipped, no answer"))
        << all.err.toStdString();
    EXPECT_TRUE(all.err.contains("COM2 (" + path("unplugged").toLocal8Bit() + "): skipped, absent"))
        << all.err.toStdString();
    EXPECT_TRUE(all.err.contains("COM3 (" + ports.devicePath("module3").toLocal8Bit() +
                                 "): not updated, not permitted to open"))
        << all.err.toStdString();
}

TEST_F(HolvarInput, HelpForEachCommandNamesIt)
{
    for (const char *command : {"ports", "run", "test", "dump", "diff", "convert", "update"}) {
        const HolvarResult help = holvar({"help", command});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out, holvar({command, "--help"}).out) << command;
        EXPECT_TRUE(help.out.startsWith(QByteArray("Usage: holvar ") + command + " ")) << command;
        EXPECT_FALSE(help.out.contains("help-all")) << command;
    }
    // A records subcommand's help too, not the records command's.
    const HolvarResult exportHelp = holvar({"help", "records", "export"});
    EXPECT_EQ(exportHelp.status, 0);
    EXPECT_EQ(exportHelp.out, holvar({"records", "export", "--help"}).out);
    EXPECT_TRUE(exportHelp.out.startsWith("Usage: holvar records export "))
        << exportHelp.out.toStdString();
    const HolvarResult helpAll = holvar({"run", "--help-all"});
    EXPECT_EQ(helpAll.status, 2);
    EXPECT_TRUE(helpAll.err.startsWith("holvar: ")) << helpAll.err.toStdString();
    const HolvarResult unknown = holvar({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.startsWith("holvar: ")) << unknown.err.toStdString();
}

// A long bad line is echoed as an excerpt, and a control character in it as an escape.
TEST_F(HolvarInput, ABadLineIsEchoedShortAndEscaped)
{
    startModules({{1, {}}});
    writeFile("long.txt", "C B4\r\nX \x1b[2J" + QByteArray(200000, 'A') + "\r\n");
    const HolvarResult result = holvar({"run", "long.txt"});
    EXPECT_EQ(result.status, 3) << result.err.toStdString();
    EXPECT_LT(result.out.size() + result.err.size(), 2000);
    // Refused before the port: named on standard error.
    EXPECT_TRUE(result.err.contains("X \\x1B[2JAAAA")) << result.err.left(500).toStdString();
    EXPECT_FALSE(result.err.contains('\x1b'));

    // JSON keeps the exact text, with every control character escaped (a script's bytes
    // are Latin-1: 0x9B is the one-character CSI).
    writeFile("csi.txt", "C B4\r\nX \x1b[2J\x9b"
                         "2J\r\n");
    const HolvarResult json = holvar({"run", "csi.txt", "--json"});
    EXPECT_EQ(json.status, 3);
    EXPECT_FALSE(json.out.contains('\x1b'));
    EXPECT_FALSE(json.out.contains("\xc2\x9b"));
    EXPECT_TRUE(json.out.contains("\\u001b[2J\\u009b2J")) << json.out.toStdString();
    EXPECT_EQ(json.json()["rejected"].toArray().size(), 1);
}

// The progress line as a terminal on standard error sees it, while standard output is a
// file: the registers of the dump counted right, no line wider than the terminal.
class HolvarProgress : public HolvarTest
{
protected:
    // Runs holvar with standard error on a pseudo-terminal of that width; its bytes.
    QByteArray terminalOfRun(const QStringList &arguments, int columns, HolvarResult &result)
    {
        int master = -1, slave = -1;
        winsize size{};
        size.ws_col = ushort(columns);
        size.ws_row = 24;
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        childModifier = [slave] { ::dup2(slave, STDERR_FILENO); };
        QProcess process;
        startHolvar(process, arguments);
        ::close(slave);
        QByteArray screen;
        char buffer[4096];
        const auto drain = [&] {
            for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
                screen.append(buffer, n);
        };
        while (!process.waitForFinished(50))
            drain();
        drain();
        ::close(master);
        childModifier = nullptr;
        result.status = process.exitCode();
        result.out = process.readAllStandardOutput();
        return screen;
    }
};

TEST_F(HolvarProgress, DumpShowsItsRegistersOnTheTerminalOfStandardError)
{
    startModules({{1, {}}});
    extraEnvironment.insert("TERM", "xterm");
    HolvarResult result;
    const QByteArray screen = terminalOfRun({"dump"}, 60, result);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.startsWith("C B4\nS 00\nW 0000, "))
        << result.out.left(100).toStdString();
    EXPECT_FALSE(result.out.contains('\x1b'));
    EXPECT_TRUE(screen.contains("/310 ")) << screen.right(300).toStdString();
    EXPECT_FALSE(screen.contains("/100 "));
    EXPECT_FALSE(screen.contains("/315 "));
    EXPECT_FALSE(screen.contains("311/"));
    // The rate counts from the first register read on, not 0.0 while they go out.
    EXPECT_TRUE(screen.contains(" 5/310  ")) << screen.left(300).toStdString();
    EXPECT_FALSE(screen.contains(" 5/310  0.0 words/s")) << screen.left(300).toStdString();
    for (const QByteArray &drawn : screen.split('\r'))
        for (const QByteArray &line : drawn.split('\n'))
            EXPECT_LT(line.mid(line.lastIndexOf('J') + 1).size(), 60) << line.toStdString();

    // --json: the same registers, each with its address.
    const QByteArray none = terminalOfRun({"dump", "--no-progress", "--json"}, 80, result);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(none.contains("/310")) << none.toStdString();
    const QJsonArray registers = result.json()["registers"].toArray();
    EXPECT_EQ(registers.size(), 310);
    EXPECT_EQ(registers[0].toObject()["address"], "0000");
    EXPECT_EQ(result.json()["controller"], "B4");

    extraEnvironment.insert("TERM", "dumb");
    const QByteArray dumb = terminalOfRun({"dump"}, 80, result);
    EXPECT_FALSE(dumb.contains("/310")) << dumb.toStdString();
}

// A script and a test's .cfg on standard input, run against the module; the operator
// named on the command line is in their records.
TEST_F(HolvarInput, StandardInputRunsAgainstTheModuleWithTheOperatorInTheRecords)
{
    startModules({{1, {}}});
    const QByteArray script = "C B4\r\nW 0001, 000001\r\nV 0001, 000001\r\n";
    const QByteArray configuration = "$KM220-A\r\nB4000001000001\r\n";
    const HolvarResult run = holvarWithInput({"run", "-", "--operator", "Jo Line"}, script);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Validate B4:000001,000001  000001")) << run.out.toStdString();
    const HolvarResult test =
        holvarWithInput({"test", "-", "--operator", "Jo Line"}, configuration);
    EXPECT_EQ(test.status, 0) << test.err.toStdString();
    EXPECT_TRUE(test.out.endsWith("OK\n")) << test.out.toStdString();

    const HolvarResult list = holvar({"records", "list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    const QJsonArray records = QJsonDocument::fromJson(list.out).array();
    ASSERT_EQ(records.size(), 2) << list.out.toStdString();
    for (const QJsonValue &record : records)
        EXPECT_EQ(record["operator"].toString(), "Jo Line");
    // Each record names standard input and the size and digest of the bytes that ran.
    const HolvarResult exported = holvar({"records", "export", "--format", "jsonl"});
    QStringList digests;
    for (const QByteArray &line : exported.out.trimmed().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const QJsonObject input = record["inputs"].toArray().first().toObject();
        EXPECT_EQ(input["name"].toString(), "standard input");
        digests << QString::number(input["size"].toInteger()) + ' ' + input["sha256"].toString();
    }
    const auto digestOf = [](const QByteArray &bytes) {
        return QString::number(bytes.size()) + ' ' +
               QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    digests.sort();
    QStringList expected{digestOf(script), digestOf(configuration)};
    expected.sort();
    EXPECT_EQ(digests, expected);

    writeFile("a.txt", "W 0001, 000001\r\n");
    for (const QStringList &wrong :
         {QStringList{"--operator", ""}, QStringList{"--operator", "A", "--operator", "B"}})
        EXPECT_EQ(holvar(QStringList{"run", "a.txt"} + wrong).status, 2);
}

} // namespace
