#include "tests/holvar/holvarprocess.h"

#include <QDir>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The commands that need no module, and the statuses every command shares.

namespace {

using HolvarFiles = HolvarTest;

// The worked example of a saved script: each script line, its file line.
const QByteArray ExampleScript = "$HVTQL483906-0127AE\r\n"
                                 "C B4\r\n"
                                 "S 02\r\n"
                                 "W 01FF, 123\r\n"
                                 "w 20,abcdef\r\n"
                                 "~\r\n"
                                 "\r\n"
                                 "* note\r\n"
                                 "R 01FF\r\n";
const QByteArray ExampleFile = "$HVTQL483906-0127AE\r\n"
                               "*C B4\r\n"
                               "*S 02\r\n"
                               "B40201FF000123\r\n"
                               "B4020020ABCDEF\r\n"
                               "B4800000000000\r\n"
                               "*\r\n"
                               "** note\r\n"
                               "*R 01FF\r\n";
// Reading the file back: C and S come back twice, once from their comment lines.
const QByteArray ExampleReadBack = "$HVTQL483906-0127AE\r\n"
                                   "C B4\r\n"
                                   "S 02\r\n"
                                   "C B4\r\n"
                                   "S 02\r\n"
                                   "W 01FF,000123\r\n"
                                   "W 0020,ABCDEF\r\n"
                                   "~\r\n"
                                   "*\r\n"
                                   "* note\r\n"
                                   "R 01FF\r\n";

TEST_F(HolvarFiles, ConvertRoundTripsTheWorkedExample)
{
    writeFile("example.txt", ExampleScript);
    const HolvarResult toFile = holvar({"convert", "example.txt", "example.cfg"});
    EXPECT_EQ(toFile.status, 0) << toFile.err.toStdString();
    EXPECT_EQ(readFile("example.cfg"), ExampleFile);
    // Saving sends nothing and prints nothing: the context lines stay in the record.
    EXPECT_TRUE(toFile.out.isEmpty());

    const HolvarResult back = holvar({"convert", "example.cfg", "back.txt"});
    EXPECT_EQ(back.status, 0) << back.err.toStdString();
    EXPECT_EQ(readFile("back.txt"), ExampleReadBack);

    // And the read-back script saves to the same records.
    EXPECT_EQ(holvar({"convert", "back.txt", "again.cfg"}).status, 0);
    QByteArray records, againRecords;
    for (const QByteArray &line : readFile("example.cfg").split('\n'))
        if (line.size() == 15)
            records += line;
    for (const QByteArray &line : readFile("again.cfg").split('\n'))
        if (line.size() == 15)
            againRecords += line;
    EXPECT_EQ(againRecords, records);
}

// A file the disk cannot take whole (a size limit cuts the write short, as a disk that
// fills up halfway does) is not written at all: the old file stays, nothing is left
// beside it, and the system's reason is named. A short write reports no error of its own.
TEST_F(HolvarFiles, AFileTheDiskCannotTakeWholeIsNotWrittenAndSaysWhy)
{
    QByteArray script;
    for (int line = 0; line < 4000; ++line)
        script += "W 0001, 000001\r\n";
    writeFile("big.txt", script);
    childModifier = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &size);
    };
    for (const char *target : {"out.txt", "out.cfg"}) {
        SCOPED_TRACE(target);
        writeFile(target, "old\r\n");
        const HolvarResult result = holvar({"convert", "big.txt", target});
        EXPECT_EQ(result.status, 3);
        EXPECT_TRUE(result.err.contains("File too large")) << result.err.toStdString();
        EXPECT_EQ(readFile(target), "old\r\n");
        EXPECT_EQ(QDir(folder.path()).entryList({QString(target) + '*'}, QDir::Files).size(), 1);
    }
}

// An output that is not a regular file: a pipe named as OUT is written into as it stands
// (renamed over, the pipe, or /dev/null, would become a regular file), and a standard
// output that refuses the lines (a full disk under "> file") is never a success.
TEST_F(HolvarFiles, APipeIsWrittenIntoAndARefusingStandardOutputFails)
{
    writeFile("a.cfg", "B4000001000001\r\n");
    const QByteArray pipe = QDir(folder.path()).filePath("pipe").toLocal8Bit();
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const HolvarResult intoPipe = holvar({"convert", "a.cfg", "pipe"});
    char bytes[256];
    const ssize_t got = ::read(reader, bytes, sizeof bytes);
    ::close(reader);
    EXPECT_EQ(intoPipe.status, 0) << intoPipe.err.toStdString();
    EXPECT_EQ(QByteArray(bytes, int(qMax<ssize_t>(got, 0))), "C B4\r\nS 00\r\nW 0001,000001\r\n");
    struct stat node
    {
    };
    ASSERT_EQ(::stat(pipe.constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode));

    childModifier = [] { ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO); };
    const HolvarResult full = holvar({"ports"});
    childModifier = nullptr;
    EXPECT_EQ(full.status, 3);
    EXPECT_TRUE(
        full.err.contains("holvar: standard output: cannot be written: No space left on device"))
        << full.err.toStdString();
}

TEST_F(HolvarFiles, DiffListsRegistersThatDifferOrAppearInOneOnly)
{
    writeFile("a.txt", "C B4\r\nS 00\r\nW 0000, B40000\r\nW 0001, B40001\r\nW 0002, 000002\r\n"
                       "S 02\r\nW 0001, 111111\r\n");
    // The same registers as a .cfg file, one value changed, one missing, one added.
    writeFile("b.cfg", "B4000000B40000\r\nB4000001ABCDEF\r\nB4020001111111\r\nB6000005000005\r\n");

    const HolvarResult differ = holvar({"diff", "a.txt", "b.cfg"});
    EXPECT_EQ(differ.status, 1) << differ.err.toStdString();
    EXPECT_EQ(differ.outLines(), QStringList({"B4:00 0001 B40001 ABCDEF", "B4:00 0002 000002 -",
                                              "B6:00 0005 - 000005"}));
    EXPECT_TRUE(differ.err.isEmpty());

    const HolvarResult same = holvar({"diff", "a.txt", "a.txt"});
    EXPECT_EQ(same.status, 0);
    EXPECT_TRUE(same.out.isEmpty());

    // A file that cannot be compared: --json still answers, naming it.
    writeFile("empty.txt", "");
    const HolvarResult unreadable = holvar({"diff", "--json", "a.txt", "empty.txt"});
    EXPECT_EQ(unreadable.status, 3);
    EXPECT_EQ(unreadable.json()["exitStatus"].toInt(), 3) << unreadable.out.toStdString();
    EXPECT_EQ(unreadable.json()["unreadableFile"].toString(), "empty.txt");
}

TEST_F(HolvarFiles, StatusesForTheCommandLineAndForBadFiles)
{
    writeFile("a.txt", "W 0001, 000001\r\n");
    writeFile("blank.txt", "\r\n   \r\n");
    writeFile("bad.txt", "C B4\r\nW 01G0, 000001\r\n");
    const struct
    {
        QStringList arguments;
        int status;
        const char *onError; // a part of standard error
    } cases[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"run"}, 2, "'run' needs FILE"},
        {{"run", "a.txt", "--colour"}, 2, "Unknown option 'colour'"},
        {{"diff", "a.txt"}, 2, "'diff' needs A and B"},
        {{"dump", "--controller", "B"}, 2, "'B' is not a two-digit hexadecimal value"},
        {{"run", "a.txt", "--port", "COM17"}, 2, "'COM17' is neither COM1 to COM16"},
        {{"dump", "--port", "COM1", "--port", "COM2"}, 2, "--port given 2 times"},
        {{"update", "x.enc", "--all", "--port", "COM1"}, 2, "give --port or --all"},
        {{"run", "missing.txt"}, 3, "missing.txt: cannot be read"},
        {{"test", "missing.cfg"}, 3, "missing.cfg: cannot be read"},
        {{"diff", "a.txt", "missing.cfg"}, 3, "missing.cfg: cannot be read"},
        {{"convert", "blank.txt", "x.cfg"}, 3, "blank.txt: holds no script lines"},
        // The window's message box text, with the file and the script line.
        {{"convert", "bad.txt", "bad.cfg"}, 3, " Invalid Character in Register Field"},
        {{"convert", "a.txt", "no/such/folder/x.cfg"}, 3, "could not be saved"},
    };
    for (const auto &c : cases) {
        const HolvarResult result = holvar(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.onError))
            << c.arguments.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
}

TEST_F(HolvarFiles, HelpAndVersionOnStandardOutput)
{
    const HolvarResult version = holvar({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("holvar 1."));

    const HolvarResult help = holvar({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *command : {"ports", "run", "test", "dump", "diff", "convert", "update"})
        EXPECT_TRUE(help.out.contains(QByteArray("  ") + command)) << command;

    for (const char *command : {"ports", "run", "test", "dump", "diff", "convert", "update"}) {
        const HolvarResult commandHelp = holvar({command, "--help"});
        EXPECT_EQ(commandHelp.status, 0) << command;
        EXPECT_TRUE(commandHelp.out.contains(QByteArray("holvar ") + command)) << command;
        EXPECT_TRUE(commandHelp.err.isEmpty());
    }
}

TEST_F(HolvarFiles, NoModuleAnywhereIsStatusFour)
{
    // The port map of the test holds no port at all.
    writeFile("a.txt", "W 0001, 000001\r\n");
    const HolvarResult run = holvar({"run", "a.txt", "--json"});
    EXPECT_EQ(run.status, 4);
    // The window's own words for it, on standard error; the record on standard output.
    EXPECT_TRUE(run.err.contains("Failed to connect with the USB port to the K Module."));
    EXPECT_EQ(run.json()["verdict"].toString(), "unreachable");
    EXPECT_EQ(run.json()["exitStatus"].toInt(), 4);

    EXPECT_EQ(holvar({"dump"}).status, 4);
    // --json answers in JSON whatever the end: the dump that found no module too.
    const HolvarResult dump = holvar({"dump", "--json"});
    EXPECT_EQ(dump.status, 4);
    EXPECT_EQ(dump.json()["exitStatus"].toInt(), 4) << dump.out.toStdString();
    EXPECT_FALSE(dump.json()["reason"].toString().isEmpty()) << dump.out.toStdString();
    EXPECT_EQ(holvar({"update", "x.enc"}).status, 4);
    EXPECT_EQ(holvar({"ports", "--probe"}).status, 4);
}

} // namespace
