// The configuration file reader fed arbitrary file contents, and the save-open-save round
// trip fed arbitrary scripts.
//
// Reading: any one-byte text opens as a script, nothing lost: every file line that is not a
// register record comes back in the script (without a leading "*"); UTF-16 and UTF-32
// (a byte-order mark, or NUL bytes) are refused whole.
//
// Round trip: a script is saved, the file opened and saved again from the same register
// context. Every register and save record of the first file is in the second, in the same
// order: opening puts the C and S lines in front of a record wherever its context changes,
// so a record survives being read back and written again.
#include "link/cancellation.h"
#include "link/serialport.h"
#include "tessel/core/configreader.h"
#include "tessel/core/configwriter.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/textencoding.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace Link;
using namespace Tessel;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", d->path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "fuzz_configfile";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return d;
    }();
    return *dir;
}

QString path(const char *name)
{
    return QDir(folder().path()).filePath(QLatin1String(name));
}

QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// The register records of a file as the writer makes them: 14 upper-case hex digits.
QList<QByteArray> registerRecords(const QByteArray &file)
{
    static const QRegularExpression record(QStringLiteral("^[0-9A-F]{14}$"));
    QList<QByteArray> records;
    for (const QByteArray &line : file.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (record.match(QString::fromLatin1(text)).hasMatch())
            records.append(text);
    }
    return records;
}

// A register utility's file side: the window, the context boxes, a closed port.
struct FileSide
{
    SessionRecorder bench;
    Cancellation run;
    SerialPort port{run};
    RegisterContext context{bench.display()};
    bool validationFailed = false;
    RegisterOperations operations{bench.display(), port, context, validationFailed};
    ConfigWriter writer{bench.display(), context, operations, run};
    ConfigReader reader{bench.display()};

    // The writer reads the lines it refused from the journal both keep, as in the session.
    FileSide() { context.setJournal(operations.journal()); }

    bool save(const QString &script, const QString &name)
    {
        bench.command = script;
        context.setText(RegisterContext::ControllerBox, QStringLiteral("B2"));
        context.setText(RegisterContext::SpecialFunctionBox, QStringLiteral("00"));
        return writer.WriteConfigFile(name, script).written;
    }
    QString open(const QString &name)
    {
        if (reader.InputTextbox1(name) != ConfigReader::Outcome::Read)
            std::abort();
        return bench.command;
    }
};

void checkDecoder(const QByteArray &bytes)
{
    // Line by line as the reader cuts a file: CR LF, LF or CR ends a line.
    const QString text = QString::fromLatin1(bytes);
    ConfigReader::Decoder decoder;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        QString script;
        decoder.decode(line, script);
        if (!script.endsWith(QLatin1String("\r\n")))
            std::abort();
        if (line.size() != 14 || line.startsWith(u'*') ||
            QStringLiteral("!#%/$").contains(line.front())) {
            const QStringView kept = line.startsWith(u'*') && line.size() > 1
                                         ? QStringView(line).mid(1)
                                         : QStringView(line);
            if (script.chopped(2) != kept)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    folder(); // the application object and the port map's folder come first
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDecoder(bytes);

    FileSide side;
    // The bytes as a file someone hands the reader.
    const QString given = path("given.cfg");
    {
        QFile file(given);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    // Bytes that are not one-byte text are refused whole; any others read.
    QString why;
    if (oneByteTextStart(bytes, &why) < 0) {
        if (side.reader.InputTextbox1(given) != ConfigReader::Outcome::CannotOpen)
            std::abort();
    } else {
        side.open(given);
    }

    // The bytes as a script typed into the command box, saved, opened, saved again.
    const QString first = path("first.cfg"), second = path("second.cfg");
    if (!side.save(QString::fromLatin1(bytes), first))
        std::abort();
    const QString reread = side.open(first);
    if (!side.save(reread, second))
        std::abort();
    const QList<QByteArray> written = registerRecords(fileBytes(first));
    const QList<QByteArray> rewritten = registerRecords(fileBytes(second));
    qsizetype found = 0;
    for (const QByteArray &record : rewritten)
        found += found < written.size() && record == written[found];
    if (found != written.size())
        std::abort();
    return 0;
}
