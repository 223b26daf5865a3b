#include "configwriter.h"

#include "cancellation.h"
#include "registercontext.h"
#include "registeroperations.h"
#include "scriptlines.h"
#include "texts.h"
#include "wait.h"
#include "workbench.h"

#include <QSaveFile>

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
        return m_bench.controllerText() + m_bench.specialFunctionText() + operand.address +
               operand.data;
    }
    case ScriptCommand::SetSpecialFunction:
        m_operations.GoSetSFR(line);
        processPendingEvents();
        return commented(line);
    case ScriptCommand::SetController:
        m_operations.GoSetController(line);
        processPendingEvents();
        return commented(line);
    case ScriptCommand::Save:
        return m_bench.controllerText() + Texts::SaveRecordTail;
    case ScriptCommand::Sku:
        return line.toString();
    default:
        return commented(line);
    }
}

bool ConfigWriter::WriteConfigFile(const QString &path)
{
    QSaveFile file(path);
    // Every line is converted even when the file cannot be written: the conversion's
    // effects on the boxes and the result box are the same either way.
    const bool opened = file.open(QIODevice::WriteOnly);
    const QString openError = opened ? QString() : file.errorString();

    const QString script = m_bench.commandText();
    QByteArray bytes;
    bytes.reserve(script.size() + script.size() / 8);
    forEachScriptLine(script, [&](QStringView line) {
        QString converted = ConvertScriptLine(withoutControlCharacters(line));
        if (!fitsOneByte(converted)) {
            m_bench.showMessage(Texts::ConversionFailed);
            converted = QStringLiteral("*");
        }
        bytes.append(converted.toLatin1()).append("\r\n");
        return !m_run.isCancelled();
    });
    if (m_run.isCancelled()) {
        // The program is ending halfway through the script: keep the previous file.
        file.cancelWriting();
        return false;
    }

    QString error = openError;
    if (opened) {
        if (file.write(bytes) != bytes.size() || !file.commit())
            error = file.errorString();
    }
    if (error.isEmpty())
        return true;
    m_bench.showMessage(QString(Texts::CannotSaveFile).arg(path, error));
    return false;
}
