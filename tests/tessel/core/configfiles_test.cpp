/*
 * Checks the register utility's configuration files from end to end: the writer that turns a
 * command script into file lines, the reader that turns file lines back into a script, and the
 * File menu around them. Each test sets bench.fileNames to the name the utility's file dialog
 * returns, then reads bench.command, result, controller and messages back as the utility's state.
 * The files live in a temporary folder owned by each test's fixture. Besides the line-by-line
 * conversions, the tests cover byte-for-byte round trips, refused encodings and file kinds, a full
 * disk, and a save killed part way through.
 */
#include "tests/tessel/core/utilityfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tessel;

namespace {

// Adds a per-test temporary folder to the utility fixture, with helpers that name, read and write
// files in it.
class ConfigFiles : public UtilityTest
{
protected:
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    QByteArray fileBytes(const QString &name) const
    {
        QFile file(path(name));
        // A missing file reads as "<missing>", so a failed comparison tells absence apart from an
        // empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        // A failed ASSERT in this void helper returns from the helper only; the calling test goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Both helpers hand the name to the utility through bench.fileNames. saveAs converts whatever
    // script is in bench.command at the time.
    void saveAs(const QString &name)
    {
        bench.fileNames = {path(name)};
        utility.fileSaveAs(bench.command);
    }

    void open(const QString &name)
    {
        bench.fileNames = {path(name)};
        utility.fileOpen();
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ConfigFiles, WorkedExampleRoundTrip)
{
    // Under C B4 and S 02, "W 01FF, 123" is written as controller, special function, four-digit
    // register and six-digit data: B4 02 01FF 000123. "~" becomes special function 80 with zero
    // register and data, the SKU line is kept as it is, and every other line is kept as a comment
    // behind a "*".
    bench.command = "$HVTQL483906-0127AE\r\nC B4\r\nS 02\r\nW 01FF, 123\r\nw 20,abcdef\r\n~\r\n"
                    "\r\n* note\r\nR 01FF\r\n";
    bench.result = "earlier\r\n";
    saveAs("example.cfg");

    EXPECT_EQ(fileBytes("example.cfg"),
              "$HVTQL483906-0127AE\r\n*C B4\r\n*S 02\r\nB40201FF000123\r\nB4020020ABCDEF\r\n"
              "B4800000000000\r\n*\r\n** note\r\n*R 01FF\r\n");
    EXPECT_EQ(bench.controller, "B4");
    EXPECT_EQ(bench.specialFunction, "02");
    EXPECT_EQ(bench.result,
              "earlier\r\nController Changed to B4\r\nSpecial Function Changed to 02\r\n");
    EXPECT_TRUE(bench.messages.isEmpty());
    ASSERT_EQ(bench.fileDialogs.size(), 1);
    EXPECT_EQ(bench.fileDialogs[0].title, "Save");
    EXPECT_EQ(bench.fileDialogs[0].filter, "(*.cfg)|*.cfg| All Files|*.*");
    EXPECT_TRUE(bench.fileDialogs[0].preset.isEmpty());
    EXPECT_TRUE(utility.CurrentFile().isEmpty());

    utility.setControllerText("C0");
    open("example.cfg");
    // The reader rebuilds the C and S lines before the first register line, so the context appears
    // twice after the saved C and S comments. Register lines come back padded and in uppercase,
    // and a comment loses one "*" except a lone "*", which stays as it is.
    EXPECT_EQ(bench.command, "$HVTQL483906-0127AE\r\nC B4\r\nS 02\r\nC B4\r\nS 02\r\n"
                             "W 01FF,000123\r\nW 0020,ABCDEF\r\n~\r\n*\r\n* note\r\nR 01FF\r\n");
    EXPECT_EQ(bench.fileDialogs.last().title, "Open");
    EXPECT_EQ(utility.CurrentFile(), path("example.cfg"));
    // Opening touches neither the log nor the context.
    EXPECT_EQ(bench.controller, "C0");
    EXPECT_EQ(bench.result,
              "earlier\r\nController Changed to B4\r\nSpecial Function Changed to 02\r\n");
}

TEST_F(ConfigFiles, WriterLineByLine)
{
    // Each case gives the controller box, the script, the expected file bytes and the messages
    // shown. Examples: a tab or lowercase w is accepted; S and C lines in the script change the
    // context of later W lines; a lone CR inside a line is dropped ("a\rb" gives "*ab"); a refused
    // line is kept as a comment; a comment with a character beyond one byte is written as a bare
    // "*".
    const struct
    {
        QString controller, script;
        QByteArray file;
        QStringList messages;
    } cases[] = {
        {"B2", "", "", {}},
        {"B2", "\r\n   \r\n", "*\r\n*   \r\n", {}},
        {"B2", "W\t1fF, 5\r\nw 1ff,5", "B20001FF000005\r\nB20001FF000005\r\n", {}},
        {"B2", "s 04\r\nc b6\r\nW 1,2\r\n", "*s 04\r\n*c b6\r\nB6040001000002\r\n", {}},
        {"B2", " W 1,2\r\na\rb\r\n#\r\nV 1,2", "* W 1,2\r\n*ab\r\n*#\r\n*V 1,2\r\n", {}},
        {"B2", "W 1 2\r\n", "*W 1 2\r\n", {" Missing Comma Between Register and Data"}},
        // After File > Close the controller box is empty.
        {"",
         "~\r\nW 1,2\r\n",
         "800000000000\r\n*W 1,2\r\n",
         {" Invalid Character In Controller Address"}},
        {"B2", "* \u20ac 5\r\n$x\r\n", "*\r\n$x\r\n", {"Sorrel Error"}},
    };
    // The special function goes back to 00 and the messages are cleared before each case, so no
    // case inherits another's S line or messages.
    for (const auto &c : cases) {
        utility.setControllerText(c.controller);
        utility.setSpecialFunctionText("00");
        bench.messages.clear();
        bench.command = c.script;
        saveAs("writer.cfg");
        EXPECT_EQ(fileBytes("writer.cfg"), c.file) << c.script.toStdString();
        EXPECT_EQ(bench.messages, c.messages) << c.script.toStdString();
    }
}

// The writer's typed result names each line it could not take, by its script line, with
// the message it showed; the command line's save then leaves the previous file as it was,
// where the window's save keeps such lines as comments (above).
TEST_F(ConfigFiles, SaveResultNamesEachRefusedLineAndTheCommandLineWritesNothing)
{
    utility.setControllerText("B2");
    utility.setSpecialFunctionText("00");
    writeFile("out.cfg", "previous\r\n");
    const SaveResult refused = utility.saveConfiguration(
        path("out.cfg"), "W 1,2\r\nC ZZ\r\nW 1 2\r\n* \u20ac\r\nS 07\r\nW 3,4\r\n");
    const QList<RejectedLine> expected{
        {2, " Invalid Character In Controller Address"},
        {3, " Missing Comma Between Register and Data"},
        {4, "Sorrel Error"},
        {5, " Invalid Special Function Value "},
        {6, " Invalid SFR Value Selected "}, // the W line under the refused S 07
    };
    // One refused line is enough for the command-line save to leave the existing file untouched.
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.rejected, expected);
    QStringList reasons;
    for (const RejectedLine &line : expected)
        reasons << line.reason;
    EXPECT_EQ(bench.messages, reasons);
    EXPECT_EQ(fileBytes("out.cfg"), "previous\r\n");

    // With special function 00 again, C B4 in the script moves the controller from B2, giving B4
    // 00 0001 000002.
    utility.setSpecialFunctionText("00");
    const SaveResult taken = utility.saveConfiguration(path("out.cfg"), "C B4\r\nW 1,2");
    EXPECT_TRUE(taken.written);
    EXPECT_TRUE(taken.rejected.isEmpty());
    EXPECT_EQ(fileBytes("out.cfg"), "*C B4\r\nB4000001000002\r\n");
}

TEST_F(ConfigFiles, ReaderLineByLine)
{
    // Lines without a leading "*" that are not register lines pass through unchanged, whatever
    // their first character. A register line with a new controller is preceded by a C line,
    // special function 80 reads as "~", the controller's lowercase is kept, and a last line
    // without its line end still counts.
    const struct
    {
        QByteArray file;
        QString script;
    } cases[] = {
        {"", ""},
        {"*\r\n**\r\n*** x\r\n", "*\r\n*\r\n** x\r\n"},
        {"800000000000\r\n", "800000000000\r\n"},
        // The SKU line is known by its "$" whatever its length, 14 characters too.
        {"$ABCDEFGHIJKLM\r\n$ KM220-A-REV3\r\n$\r\n", "$ABCDEFGHIJKLM\r\n$ KM220-A-REV3\r\n$\r\n"},
        // Notepad's UTF-8 byte-order mark is no part of the first line.
        {"\xEF\xBB\xBF*C B4\r\nB4000001000001\r\n", "C B4\r\nC B4\r\nS 00\r\nW 0001,000001\r\n"},
        {"B4800000000000\r\nB2801111111111\r\n", "C B4\r\n~\r\nC B2\r\n~\r\n"},
        {"B4000001000001\r\nB6000002000002\r\nB6020003000003\r\n",
         "C B4\r\nS 00\r\nW 0001,000001\r\nC B6\r\nW 0002,000002\r\nS 02\r\nW 0003,000003\r\n"},
        {"b4000001abcdef", "C b4\r\nS 00\r\nW 0001,abcdef\r\n"},
        {"!x\r\n#0000000000000\r\n%y\r\n/z\r\n", "!x\r\n#0000000000000\r\n%y\r\n/z\r\n"},
        // LF-only line ends, a stray control character and one-byte characters beyond ASCII.
        {"*a\n\n*b\x01\xe9\xff", "a\r\n\r\nb\x01\u00e9\u00ff\r\n"},
    };
    // The command box starts as "previous" in each case, so an empty file visibly replaces it with
    // an empty script.
    for (const auto &c : cases) {
        writeFile("reader.cfg", c.file);
        bench.command = "previous";
        open("reader.cfg");
        EXPECT_EQ(bench.command, c.script) << c.file.toStdString();
        EXPECT_TRUE(bench.messages.isEmpty()) << c.file.toStdString();
    }
}

TEST_F(ConfigFiles, OneByteCharactersSurviveTheRoundTripByteForByte)
{
    // Every byte from space to 255, both in a comment and in an SKU line, must come back
    // unchanged. Each byte reads as the character with the same code, for example 0xE9 as U+00E9.
    QByteArray all;
    for (int byte = 32; byte < 256; ++byte)
        all.append(char(byte));
    writeFile("bytes.cfg", "*" + all + "\r\n$" + all + "\r\n");
    open("bytes.cfg");
    saveAs("again.cfg");
    EXPECT_EQ(fileBytes("again.cfg"), fileBytes("bytes.cfg"));
}

TEST_F(ConfigFiles, FilesThatCannotBeReadOrWrittenAreNamedInAMessage)
{
    bench.command = "C B6\r\nW 1,2\r\n";
    // A name inside a folder that does not exist cannot be created.
    const QString unwritable = path("no-such-folder/out.cfg");
    bench.fileNames = {unwritable};
    utility.fileSaveAs(bench.command);
    // The conversion ran as usual; only the file is missing.
    EXPECT_EQ(bench.controller, "B6");
    EXPECT_EQ(bench.result, "Controller Changed to B6\r\n");
    ASSERT_EQ(bench.messages.size(), 1);
    EXPECT_TRUE(bench.messages[0].startsWith("The file " + unwritable + " could not be saved: "));
    EXPECT_FALSE(QFile::exists(unwritable));

    bench.messages.clear();
    bench.command = "kept?";
    // A missing file empties the command box yet still becomes the current file.
    open("missing.cfg");
    ASSERT_EQ(bench.messages.size(), 1);
    EXPECT_TRUE(
        bench.messages[0].startsWith("The file " + path("missing.cfg") + " could not be opened: "));
    EXPECT_TRUE(bench.command.isEmpty());
    EXPECT_EQ(utility.CurrentFile(), path("missing.cfg"));

    // A read that fails after the open keeps what was taken and says so.
    bench.messages.clear();
    bench.fileNames = {QStringLiteral("/proc/self/mem")};
    utility.fileOpen();
    EXPECT_EQ(bench.messages, QStringList{"The specified file is too large."});
}

TEST_F(ConfigFiles, ReaderTakesAnyBytesAndAnyLineEnds)
{
    // The reader takes its file a megabyte at a time: a CR LF can straddle two blocks.
    const QByteArray straddling = "*" + QByteArray((1 << 20) - 2, 'x') + "\r\n*y\r\n";
    // The 3 MiB line spans several blocks and must still come back as a single line.
    const QByteArray longLine = "*" + QByteArray(3 << 20, 'z');
    // In straddling, "*" plus 2^20 − 2 x's fill 2^20 − 1 bytes, so the CR is the last byte of the
    // first megabyte and the LF the first byte of the second. Together they must count as one line
    // end. "empty lines of each kind" has a CR alone, a CR LF and an LF alone, giving three empty
    // lines.
    const struct
    {
        const char *what;
        QByteArray file;
        QString script;
    } cases[] = {
        {"beyond ASCII", "*\xe9t\xe9\r\n\xff\r\n", "\u00e9t\u00e9\r\n\u00ff\r\n"},
        {"only CR", "*a\r*b\rB4000001000001\r", "a\r\nb\r\nC B4\r\nS 00\r\nW 0001,000001\r\n"},
        {"mixed line ends", "*a\r\n*b\n*c\r*d", "a\r\nb\r\nc\r\nd\r\n"},
        {"empty lines of each kind", "\r\r\n\n*e", "\r\n\r\n\r\ne\r\n"},
        {"CR LF across two blocks", straddling, QString((1 << 20) - 2, 'x') + "\r\ny\r\n"},
        {"a line of megabytes", longLine, QString(3 << 20, 'z') + "\r\n"},
    };
    for (const auto &c : cases) {
        writeFile("reader.cfg", c.file);
        bench.command = "previous";
        open("reader.cfg");
        // On a mismatch, EXPECT_TRUE reports only the case name, not the multi-megabyte strings.
        EXPECT_TRUE(bench.command == c.script) << c.what;
        EXPECT_TRUE(bench.messages.isEmpty()) << c.what;
    }

    // Binary garbage: every byte comes back as its one-byte character, and every line
    // end of the file ends a line of the script.
    // (NUL aside: that is UTF-16 or UTF-32, refused below.)
    QByteArray garbage(1 << 16, '\0');
    // A fixed seed makes the garbage the same on every run. Each byte is the top byte of the
    // generator's state, raised from 0 to 1 so the file holds no NUL.
    quint32 seed = 12345;
    for (char &byte : garbage) {
        seed = seed * 1103515245 + 12345;
        byte = char(qMax(1u, seed >> 24));
    }
    garbage[0] = 'x'; // no byte-order mark by chance
    writeFile("garbage.cfg", garbage);
    open("garbage.cfg");
    EXPECT_TRUE(bench.messages.isEmpty());
    // Each 0xFF byte must appear as U+00FF. Equal counts of CR and LF show that every line end,
    // however it was written, became a CR LF.
    EXPECT_EQ(bench.command.count(QChar(0xFF)), garbage.count('\xff'));
    EXPECT_EQ(bench.command.count(u'\r'), bench.command.count(u'\n'));
}

// A UTF-16 or UTF-32 file would read as lines that mean something else: it is refused
// whole, with the reason, and the command box is left empty.
TEST_F(ConfigFiles, ReaderRefusesUtf16AndUtf32)
{
    const QString line = QStringLiteral("B40001FF123456\r\n");
    // These are the line's UTF-16 code units as stored in memory, so on a little-endian host they
    // match the FF FE mark used below.
    const QByteArray utf16(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    // FF FE followed by two zero bytes counts as UTF-32, not UTF-16. With no mark at all, the NUL
    // bytes alone cause the refusal.
    const struct
    {
        const char *what;
        QByteArray file;
        const char *reason;
    } cases[] = {
        {"UTF-16 with its mark", "\xFF\xFE" + utf16, "UTF-16"},
        {"UTF-16, big-endian mark", QByteArray("\xFE\xFF\0B", 4), "UTF-16"},
        {"UTF-32 with its mark", QByteArray("\xFF\xFE\0\0B\0\0\0", 8), "UTF-32"},
        {"UTF-32, big-endian mark", QByteArray("\0\0\xFE\xFF\0\0\0B", 8), "UTF-32"},
        {"UTF-16 without a mark", utf16, "NUL bytes"},
    };
    for (const auto &c : cases) {
        writeFile("wide.cfg", c.file);
        bench.command = "previous";
        bench.messages.clear();
        open("wide.cfg");
        // A refused file leaves the command box empty rather than keeping "previous".
        EXPECT_TRUE(bench.command.isEmpty()) << c.what;
        ASSERT_EQ(bench.messages.size(), 1) << c.what;
        EXPECT_TRUE(bench.messages[0].contains(QLatin1String(c.reason))) << c.what;
    }
}

TEST_F(ConfigFiles, ReaderRefusesWhatIsNotARegularFileOrTooLarge)
{
    // The folder, the named pipe and /dev/zero are refused by their kind, each with a message
    // naming the file. The 1 GiB file is refused by its size alone, with a message that names no
    // file.
    ASSERT_TRUE(QDir(path(".")).mkdir("folder.cfg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.cfg")).constData(), 0600), 0);
    QFile huge(path("huge.cfg"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30)); // sparse
    huge.close();

    const struct
    {
        QString file;
        QString message;
    } cases[] = {
        {path("folder.cfg"),
         "The file " + path("folder.cfg") + " could not be opened: it is a folder"},
        {path("fifo.cfg"), "The file " + path("fifo.cfg") +
                               " could not be opened: it is not a regular file (a device or a "
                               "pipe)"},
        {"/dev/zero",
         "The file /dev/zero could not be opened: it is not a regular file (a device or a pipe)"},
        {path("huge.cfg"), "The specified file is too large."},
    };
    for (const auto &c : cases) {
        bench.command = "previous";
        bench.messages.clear();
        bench.fileNames = {c.file};
        utility.fileOpen();
        EXPECT_EQ(bench.messages, QStringList{c.message});
        EXPECT_TRUE(bench.command.isEmpty()) << c.file.toStdString();
    }
}

TEST_F(ConfigFiles, SaveWritesOnlyARegularFileAndGivesTheRealReason)
{
    bench.command = "W 1,2\r\n";
    ASSERT_TRUE(QDir(path(".")).mkdir("folder.cfg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.cfg")).constData(), 0600), 0);
    // Saving onto a folder or a pipe is refused with the reason, and both are still there
    // afterwards, unchanged in kind.
    for (const char *name : {"folder.cfg", "fifo.cfg"}) {
        bench.messages.clear();
        saveAs(name);
        ASSERT_EQ(bench.messages.size(), 1) << name;
        EXPECT_TRUE(
            bench.messages[0].startsWith("The file " + path(name) + " could not be saved: it is "))
            << name;
    }
    EXPECT_TRUE(QFileInfo(path("folder.cfg")).isDir());
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(path("fifo.cfg")).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // A disk that fills up (here a file size limit): the system's reason, the old file kept.
    writeFile("full.cfg", "old\r\n");
    bench.command = QString("W 1,2\r\n").repeated(1000);
    struct rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // With SIGXFSZ ignored, writing past the size limit fails with EFBIG instead of ending the
    // test process.
    const auto previousSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // The script gives 1000 lines of 16 bytes, 16000 in all, well past the 4096-byte limit.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bench.messages.clear();
    saveAs("full.cfg");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(bench.messages, QStringList{"The file " + path("full.cfg") + " could not be saved: " +
                                          QString::fromLocal8Bit(std::strerror(EFBIG))});
    // The failed save leaves the old file's bytes in place.
    EXPECT_EQ(fileBytes("full.cfg"), "old\r\n");
}

// The program killed in the middle of a save (a power cut, kill -9) leaves the previous
// file or the new one whole, never a part of it.
TEST_F(ConfigFiles, ASaveKilledHalfwayLeavesTheOldFileOrTheNewWhole)
{
    // 200000 lines of 16 bytes make 3,200,000 bytes, so a save takes long enough for a kill to
    // land during it.
    bench.command = QString("W 1,2\r\n").repeated(200000);
    saveAs("whole.cfg");
    const QByteArray whole = fileBytes("whole.cfg");
    ASSERT_EQ(whole.size(), 200000 * 16);
    int killedHalfway = 0;
    // The delays are 0, 25, … 375 ms: sixteen tries at different points of the save.
    for (int delayMs = 0; delayMs < 400; delayMs += 25) {
        writeFile("target.cfg", "old\r\n");
        // The child inherits the test's state and saves the same script. _exit ends it without
        // running destructors or the test framework's teardown.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            saveAs("target.cfg");
            ::_exit(0);
        }
        ::usleep(delayMs * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Only a child really ended by the signal is counted. At least one must have been killed
        // rather than finishing first.
        killedHalfway += WIFSIGNALED(status);
        const QByteArray after = fileBytes("target.cfg");
        EXPECT_TRUE(after == "old\r\n" || after == whole) << delayMs << " ms: " << after.size();
    }
    EXPECT_GT(killedHalfway, 0);
}

TEST_F(ConfigFiles, FileMenuTemplatePresetsAndClose)
{
    bench.result = "log\r\n";
    // New fills the command box with a commented template and leaves the log alone.
    utility.fileNew();
    EXPECT_EQ(bench.command, "*     *    Comment\r\n"
                             "*      R   Read   R 01FF\r\n"
                             "*      W   Write  W 01FF, 000000\r\n"
                             "*      V   Validate  V 01FF, 000000\r\n"
                             "*      S   Special Function Register  S 00\r\n"
                             "*      C   Controller Location   C B4\r\n"
                             "*      #   Reset Module\r\n"
                             "*      ~   Save Settings in EEprom\r\n"
                             "*      $   SKU Number $HVTQL483906-0127AE\r\n"
                             "*          The SKU MUST be located as the first line of test\r\n");
    EXPECT_EQ(bench.result, "log\r\n");

    // The template comes back unchanged from its file.
    const QString script = bench.command;
    // Each template line starts with "*", so it is saved as "**…" and read back with one "*"
    // removed.
    saveAs("template.cfg");
    open("template.cfg");
    EXPECT_EQ(bench.command, script);

    // The preset of the latest save dialog is the file name that dialog offered.
    const auto lastPreset = [this] { return bench.fileDialogs.last().preset; };
    utility.fileSave(bench.command); // cancelled: no name
    EXPECT_EQ(lastPreset(), path("template.cfg"));
    // Save As to another name does not change the current file, as the first test shows, so the
    // next Save still offers template.cfg.
    saveAs("other.cfg");
    utility.fileSave(bench.command);
    EXPECT_EQ(lastPreset(), path("template.cfg"));
    // New forgets the current file, and the following Save offers no name.
    utility.fileNew();
    utility.fileSave(bench.command);
    EXPECT_TRUE(lastPreset().isEmpty());

    open("template.cfg");
    // Close clears the current file, the log and the controller box, but keeps the script.
    utility.fileClose();
    EXPECT_TRUE(utility.CurrentFile().isEmpty());
    EXPECT_TRUE(bench.result.isEmpty());
    EXPECT_TRUE(bench.controller.isEmpty());
    EXPECT_EQ(bench.command, script);
    utility.fileSave(bench.command);
    EXPECT_TRUE(lastPreset().isEmpty());
}

} // namespace
