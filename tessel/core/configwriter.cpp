#include "tessel/core/configwriter.h"

#include "link/cancellation.h"
#include "link/wait.h"
#include "records/wholewrite.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"

#include <QFileInfo>
#include <QSaveFile>

namespace Tessel {

namespace {
QString commented(QStringView line)
{
    QString text;
    text.reserve(line.size() + 1);
    return text.append(u'*').append(line);
}

// The file holds one-byte characters; a character beyond them cannot be stored.
bool fitsOneByte(QStringView line)
{
    for (const QChar c : line) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}
} // namespace

QString ConfigWriter::ConvertScriptLine(QStringView line)
{
    switch (scriptCommand(line)) {
    case ScriptCommand::Write: {
        const RegisterOperand operand = m_context.SplitField(line);
        if (!operand.valid)
            return commented(line);
        return m_context.controller() + m_context.specialFunction() + operand.address +
               operand.data;
    }
    case ScriptCommand::SetSpecialFunction:
        m_operations.GoSetSFR(line);
        Link::processPendingEvents();
        return commented(line);
    case ScriptCommand::SetController:
        m_operations.GoSetController(line);
        Link::processPendingEvents();
        return commented(line);
    case ScriptCommand::Save:
        return m_context.controller() + Texts::SaveRecordTail;
    case ScriptCommand::Sku:
        return line.toString();
    default:
        return commented(line);
    }
}

SaveResult ConfigWriter::WriteConfigFile(const QString &path, const QString &script,
                                         RejectedLines rejectedLines)
{
    SaveResult result;
    QSaveFile file(path);
    // The save writes a new file and renames it over the old one. Renamed over a device
    // node or a pipe (/dev/null, say), it would replace that with a regular file, so only
    // a regular file, or a name that does not exist yet, is written.
    const QFileInfo target(path);
    QString openError;
    if (target.exists() && !target.isFile())
        openError = target.isDir() ? QString(Texts::IsAFolder) : QString(Texts::NotARegularFile);
    // Unbuffered, a failing write (a full disk) is seen at once with the system's reason.
    else if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        openError = file.errorString();
    const bool opened = openError.isEmpty();
    // Every line is converted even when the file cannot be written: the conversion's
    // effects on the boxes and the result box are the same either way.

    // The field parser and the context boxes tell the journal of each line they refuse;
    // each line's number goes with it.
    RunJournal &journal = m_operations.journal();
    const qsizetype refusedBefore = journal.rejected().size();
    int number = 0;
    QByteArray bytes;
    bytes.reserve(script.size() + script.size() / 8);
    forEachScriptLine(script, [&](QStringView line) {
        journal.setLine(++number);
        QString converted = ConvertScriptLine(withoutControlCharacters(line));
        if (!fitsOneByte(converted)) {
            journal.reject(Texts::ConversionFailed);
            m_display.showMessage(Texts::ConversionFailed, MessageKind::Refused);
            converted = QStringLiteral("*");
        }
        bytes.append(converted.toLatin1()).append("\r\n");
        return !m_run.isCancelled();
    });
    journal.setLine(0);
    result.rejected = journal.rejected().mid(refusedBefore);
    const bool keepNothing =
        rejectedLines == RejectedLines::NothingWritten && !result.rejected.isEmpty();
    if (m_run.isCancelled() || keepNothing) {
        // The program is ending halfway through the script, or a line was not taken and
        // the caller names it: keep the previous file.
        if (opened)
            file.cancelWriting();
        return result;
    }

    QString error = openError;
    if (opened) {
        if (!Records::writeWhole(file, bytes)) {
            error = file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            error = file.errorString();
        }
    }
    result.written = error.isEmpty();
    if (!result.written)
        m_display.showMessage(QString(Texts::CannotSaveFile).arg(path, error), MessageKind::Failed);
    return result;
}

} // namespace Tessel
