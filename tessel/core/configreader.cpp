#include "tessel/core/configreader.h"

#include "tessel/core/registerdisplay.h"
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
    if (!fileLine.isEmpty() && isPassThrough(first)) {
        // taken unchanged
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

    QString script;
    Decoder decoder;
    const auto takeLine = [&](const char *begin, qsizetype size) {
        decoder.decode(QString::fromLatin1(begin, size), script);
    };
    // Read in blocks and cut the lines here: far quicker than a read per line. A line
    // ends with CR LF, a lone LF or a lone CR, so a file written on any system, or with
    // its line ends mixed, reads as the lines it shows in an editor.
    bool failed = false;
    bool lineFeedEndsLastLine = false; // the last line ended with CR: an LF next is its end
    qint64 taken = 0;
    QByteArray pending;
    qsizetype scanned = 0; // no line end in pending before this
    for (;;) {
        const QByteArray block = file.read(BlockBytes);
        if (block.isEmpty()) {
            failed = file.error() != QFileDevice::NoError;
            break;
        }
        taken += block.size();
        if (taken > LargestFileBytes) {
            failed = true; // the file grew while it was read
            break;
        }
        pending += block;
        qsizetype start = 0;
        if (lineFeedEndsLastLine && pending.front() == '\n')
            start = scanned = 1;
        lineFeedEndsLastLine = false;
        for (qsizetype end; (end = lineEndIn(pending, scanned)) >= 0;) {
            takeLine(pending.constData() + start, end - start);
            start = scanned = end + 1;
            if (pending[end] == '\r') {
                if (start == pending.size())
                    lineFeedEndsLastLine = true;
                else if (pending[start] == '\n')
                    start = scanned = start + 1;
            }
        }
        pending.remove(0, start);
        scanned = pending.size();
    }
    // A last line without a line end is a line like the others; after a failure the
    // half-read line is not taken.
    if (!failed && !pending.isEmpty())
        takeLine(pending.constData(), pending.size());
    file.close();
    // The lines taken before a failure stay in the command box.
    m_display.appendScript(script);
    m_script = std::move(script);
    if (!failed)
        return Outcome::Read;
    m_display.showMessage(Texts::FileTooLarge, MessageKind::Failed);
    return Outcome::Incomplete;
}

} // namespace Tessel
