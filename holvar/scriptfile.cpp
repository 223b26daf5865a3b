#include "holvar/scriptfile.h"

#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/textoutput.h"
#include "records/outputfile.h"
#include "records/wholewrite.h"
#include "tessel/core/registerutility.h"

#include <QFile>
#include <QFileInfo>

namespace Holvar {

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

ExitStatus load(const QString &path, Tessel::RegisterUtility &utility, QString &script)
{
    if (isConfiguration(path)) {
        // The configuration reader opens the file itself: it gets a regular file only.
        if (!InputFiles::check(path))
            return ExitStatus::BadInput;
        // The reader says itself when a file cannot be read whole.
        if (utility.openConfiguration(path) != Tessel::ConfigReader::Outcome::Read)
            return ExitStatus::BadInput;
        script = utility.configurationScript();
    } else {
        const auto bytes = InputFiles::read(path);
        if (!bytes)
            return ExitStatus::BadInput;
        // Each byte is one character, as the command box takes a dropped file.
        script = withBoxLineEnds(QString::fromLatin1(*bytes));
    }
    if (!holdsScriptLines(script)) {
        TextOutput::problem(QString(HolvarText::ReadsAsNothing).arg(InputFiles::shownName(path)));
        return ExitStatus::BadInput;
    }
    return ExitStatus::Success;
}

ExitStatus save(const QString &path, const QString &script, Tessel::RegisterUtility &utility)
{
    if (isConfiguration(path))
        return utility.saveConfiguration(path, script).written ? ExitStatus::Success
                                                               : ExitStatus::BadInput;
    if (InputFiles::isStandard(path)) {
        if (TextOutput::outBytes(script.toLatin1()))
            return ExitStatus::Success;
        TextOutput::problem(QString(HolvarText::CannotWrite)
                                .arg(HolvarText::StandardOutput, QStringLiteral("write failed")));
        return ExitStatus::BadInput;
    }
    // Not committed, the new file is dropped with the object and the old one stays.
    Records::OutputFile file(path);
    if (file.open() && Records::writeWhole(file.device(), script.toLatin1()) && file.commit())
        return ExitStatus::Success;
    TextOutput::problem(QString(HolvarText::CannotWrite).arg(path, file.errorString()));
    return ExitStatus::BadInput;
}

} // namespace ScriptFile

} // namespace Holvar
