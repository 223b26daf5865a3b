#include "tessel/core/configreader.h"

#include "tessel/core/registerdisplay.h"
#include "tessel/core/textencoding.h"
#include "tessel/core/texts.h"

#include <QFile>
#include <QFileInfo>

namespace Tessel {

namespace {
constexpr int RecordLength = 14;
// Far beyond any real configuration, and small enough for the command box to show it
// within a second or two; a larger file is refused before it is read.
constexpr qint64 LargestFileBytes = qint64(16) << 20;
constexpr qint64 BlockBytes = 1 << 20;

// The first CR or LF at or after from, or -1.
qsizetype lineEndIn(const QByteArray &bytes, qsizetype from)
{
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    for (const char *c = begin + from; c < end; ++c) {
        if (*c == '\n' || *c == '\r')
            return c - begin;
    }
    return -1;
}

bool isPassThrough(QChar first)
{
    return first == u'!' || first == u'#' || first == u'%' || first == u'/';
}
} // namespace

void ConfigReader::Decoder::decode(QStringView fileLine, QString &script)
{
    const QChar first = fileLine.isEmpty() ? QChar() : fileLine.front();
    QStringView line = fileLine;
    if (!fileLine.isEmpty() && (isPassThrough(first) || first == u'$')) {
        // Taken unchanged. The SKU line is known by its "$" whatever its length: no
        // record begins with "$", and a 12-character SKU would make it 14 characters.
    } else if (first == u'*') {
        if (fileLine.size() > 1)
            line = fileLine.mid(1);
    } else if (fileLine.size() == RecordLength) {
        // A record is known by its length alone; its characters need not be hex digits.
        const QStringView controller = fileLine.left(2);
        if (!m_haveController || controller != m_controller) {
            m_controller = controller.toString();
            m_haveController = true;
            script.append(QLatin1String("C ")).append(controller).append(Texts::LineEnd);
        }
        const QStringView specialFunction = fileLine.mid(2, 2);
        if (specialFunction == QLatin1String("80")) {
            script.append(u'~').append(Texts::LineEnd);
            return;
        }
        if (!m_haveSpecialFunction || specialFunction != m_specialFunction) {
            m_specialFunction = specialFunction.toString();
            m_haveSpecialFunction = true;
            script.append(QLatin1String("S ")).append(specialFunction).append(Texts::LineEnd);
        }
        script.append(QLatin1String("W "))
            .append(fileLine.mid(4, 4))
            .append(u',')
            .append(fileLine.mid(8, 6))
            .append(Texts::LineEnd);
        return;
    }
    script.append(line).append(Texts::LineEnd);
}

ConfigReader::Outcome ConfigReader::InputTextbox1(const QString &sFile)
{
    m_openError.clear();
    if (sFile.isEmpty())
        return Outcome::NoFileNamed;
    m_script.clear();
    m_fileLines.clear();
    m_display.replaceScript(QString());
    // Only a regular file is a configuration: a FIFO would block the open for ever, and
    // a device such as /dev/zero never ends. A missing file is left to the open's reason.
    const QFileInfo info(sFile);
    if (info.exists() && !info.isFile()) {
        m_openError = info.isDir() ? QString(Texts::IsAFolder) : QString(Texts::NotARegularFile);
        return Outcome::CannotOpen;
    }
    // A file that is too large is refused before a byte of it is read.
    if (info.size() > LargestFileBytes) {
        m_display.showMessage(Texts::FileTooLarge, MessageKind::Failed);
        return Outcome::Incomplete;
    }
    QFile file(sFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_openError = file.errorString();
        return Outcome::CannotOpen;
    }
    QByteArray bytes;
    bool failed = false;
    for (;;) {
        const QByteArray block = file.read(BlockBytes);
        if (block.isEmpty()) {
            failed = file.error() != QFileDevice::NoError;
            break;
        }
        bytes += block;
        if (bytes.size() > LargestFileBytes) {
            failed = true; // the file grew while it was read
            break;
        }
    }
    file.close();
    return takeBytes(bytes, failed);
}

ConfigReader::Outcome ConfigReader::readBytes(const QByteArray &bytes)
{
    m_openError.clear();
    m_script.clear();
    m_fileLines.clear();
    m_display.replaceScript(QString());
    return takeBytes(bytes, false);
}

ConfigReader::Outcome ConfigReader::takeBytes(const QByteArray &bytes, bool failed)
{
    const qsizetype textStart = oneByteTextStart(bytes, &m_openError);
    if (textStart < 0)
        return Outcome::CannotOpen;
    QString script;
    Decoder decoder;
    int fileLine = 0;
    const auto takeLine = [&](const char *begin, qsizetype size) {
        const qsizetype before = script.size();
        decoder.decode(QString::fromLatin1(begin, size), script);
        // Each script line the file line gave knows it.
        m_fileLines.insert(m_fileLines.size(), QStringView(script).mid(before).count(u'\n'),
                           ++fileLine);
    };
    // A line ends with CR LF, a lone LF or a lone CR, so a file written on any system, or
    // with its line ends mixed, reads as the lines it shows in an editor.
    qsizetype start = textStart;
    for (qsizetype end; (end = lineEndIn(bytes, start)) >= 0;) {
        takeLine(bytes.constData() + start, end - start);
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    // A last line without a line end is a line like the others; after a failure the
    // half-read line is not taken.
    if (!failed && start < bytes.size())
        takeLine(bytes.constData() + start, bytes.size() - start);
    // The lines taken before a failure stay in the command box.
    m_display.appendScript(script);
    m_script = std::move(script);
    if (!failed)
        return Outcome::Read;
    m_display.showMessage(Texts::FileTooLarge, MessageKind::Failed);
    return Outcome::Incomplete;
}

} // namespace Tessel
