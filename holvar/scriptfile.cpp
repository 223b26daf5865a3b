#include "scriptfile.h"

#include "headlessworkbench.h"
#include "holvartexts.h"
#include "registerutility.h"
#include "textoutput.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ScriptFile {

bool isConfiguration(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0;
}

QString withBoxLineEnds(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\n', QLatin1String("\r\n"));
    return lines;
}

namespace {
bool holdsScriptLines(const QString &script)
{
    for (const QChar c : script) {
        if (!c.isSpace())
            return true;
    }
    return false;
}
} // namespace

ExitStatus load(const QString &path, HeadlessWorkbench &bench, RegisterUtility &utility)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString reason =
            QFileInfo(path).isDir() ? QStringLiteral("is a folder") : file.errorString();
        TextOutput::errLine(QString(HolvarText::CannotRead).arg(path, reason));
        return ExitStatus::BadInput;
    }
    if (isConfiguration(path)) {
        file.close();
        // The reader says itself when a file cannot be read whole.
        if (utility.openConfiguration(path) != ConfigReader::Outcome::Read)
            return ExitStatus::BadInput;
    } else {
        // Each byte is one character, as the command box takes a dropped file.
        bench.setCommandText(withBoxLineEnds(QString::fromLatin1(file.readAll())));
        if (file.error() != QFileDevice::NoError) {
            TextOutput::errLine(QString(HolvarText::CannotRead).arg(path, file.errorString()));
            return ExitStatus::BadInput;
        }
    }
    if (!holdsScriptLines(bench.commandText())) {
        TextOutput::errLine(QString(HolvarText::ReadsAsNothing).arg(path));
        return ExitStatus::BadInput;
    }
    return ExitStatus::Success;
}

ExitStatus save(const QString &path, HeadlessWorkbench &bench, RegisterUtility &utility)
{
    if (isConfiguration(path))
        return utility.saveConfiguration(path) ? ExitStatus::Success : ExitStatus::BadInput;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bench.commandText().toLatin1());
        if (file.commit())
            return ExitStatus::Success;
    }
    TextOutput::errLine(QString(HolvarText::CannotWrite).arg(path, file.errorString()));
    return ExitStatus::BadInput;
}

} // namespace ScriptFile
