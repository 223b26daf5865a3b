/*
 * Reads, checks and writes the files the command line runs. A .cfg (by suffix, in any case) goes
 * through the register utility's configuration reader and writer. Any other file is taken as
 * one-byte text and turned into a script with CR LF line ends. read() builds an Input with the
 * bytes, the script and, for a .cfg, the file line of each script line; check() uses those file
 * lines to locate refused lines, and load() is read() reduced to its script. save() writes the
 * standard name to standard output, and any other path through an OutputFile that replaces the
 * file only on commit.
 */
#include "holvar/scriptfile.h"

#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/textoutput.h"
#include "records/outputfile.h"
#include "records/wholewrite.h"
#include "tessel/core/registerutility.h"
#include "tessel/core/scriptcheck.h"
#include "tessel/core/textencoding.h"

#include <QFile>
#include <QFileInfo>

namespace Holvar {

namespace ScriptFile {

bool isConfiguration(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0;
}

// The text is normalised first so that CR LF does not double: "a\r\nb\nc" becomes "a\nb\nc" and
// then "a\r\nb\r\nc". A lone CR is left as it is.
QString withBoxLineEnds(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\n', QLatin1String("\r\n"));
    return lines;
}

namespace {
// True as soon as one character is not whitespace; an empty script, or one of blank lines, counts
// as nothing to run.
bool holdsScriptLines(const QString &script)
{
    for (const QChar c : script) {
        if (!c.isSpace())
            return true;
    }
    return false;
}
} // namespace

int Input::fileLine(int scriptLine) const
{
    return fileLines.isEmpty() ? scriptLine : fileLines.value(scriptLine - 1, 0);
}

std::optional<Input> read(const QString &path, Tessel::RegisterUtility &utility,
                          bool asConfiguration)
{
    Input input;
    input.path = path;
    // A caller may force the configuration reader whatever the suffix.
    input.configuration = asConfiguration || isConfiguration(path);
    const auto bytes = InputFiles::read(path);
    if (!bytes)
        return std::nullopt;
    input.bytes = *bytes;
    const QString shown = InputFiles::shownName(path);
    if (input.configuration) {
        const Tessel::ConfigReader::Outcome outcome = utility.readConfiguration(input.bytes);
        // Only CannotOpen is described here, with the reader's error text.
        if (outcome == Tessel::ConfigReader::Outcome::CannotOpen)
            TextOutput::problem(
                QString(HolvarText::CannotRead).arg(shown, utility.configurationError()));
        // The reader says itself when a file cannot be read whole.
        if (outcome != Tessel::ConfigReader::Outcome::Read)
            return std::nullopt;
        input.script = utility.configurationScript();
        input.fileLines = utility.configurationFileLines();
    } else {
        QString why;
        // The returned offset is where the text begins, and the bytes before it are skipped; a
        // negative offset comes with a reason and stops the read.
        const qsizetype start = Tessel::oneByteTextStart(input.bytes, &why);
        if (start < 0) {
            TextOutput::problem(QString(HolvarText::CannotRead).arg(shown, why));
            return std::nullopt;
        }
        // Each byte is one character, as the command box takes a dropped file.
        input.script = withBoxLineEnds(QString::fromLatin1(input.bytes.mid(start)));
    }
    // This applies to both kinds, after a .cfg has been turned into its script.
    if (!holdsScriptLines(input.script)) {
        TextOutput::problem(QString(HolvarText::ReadsAsNothing).arg(shown));
        return std::nullopt;
    }
    return input;
}

ExitStatus load(const QString &path, Tessel::RegisterUtility &utility, QString &script)
{
    const auto input = read(path, utility);
    if (!input)
        return ExitStatus::BadInput;
    script = input->script;
    return ExitStatus::Success;
}

ExitStatus check(const Input &input, const Tessel::RegisterUtility &utility, bool strict,
                 QList<Tessel::RejectedLine> *refused)
{
    const Tessel::ScriptCheck checked =
        Tessel::checkScript(input.script, utility.controllerText(), utility.specialFunctionText());
    const QString shown = InputFiles::shownName(input.path);
    const auto where = [&](int scriptLine) {
        return input.configuration ? QStringLiteral("%1:%2 (script line %3)")
                                         .arg(shown)
                                         .arg(input.fileLine(scriptLine))
                                         .arg(scriptLine)
                                   : QStringLiteral("%1:%2").arg(shown).arg(scriptLine);
    };
    // Each line named with its reason and, short and escaped, the line itself.
    for (const Tessel::ScriptCheck::Problem &problem : checked.problems) {
        TextOutput::problem(where(problem.line) + QLatin1String(": ") + problem.reason +
                            QLatin1String(": ") + TextOutput::excerpt(problem.text));
        // The copy kept for the JSON holds at most 200 characters of the line, unescaped, while
        // the printed line goes through excerpt.
        if (refused)
            refused->append(
                {problem.line, problem.reason + QLatin1String(": ") + problem.text.left(200)});
    }
    // A wide field is only said here; it refuses the script only under strict.
    for (const Tessel::ScriptCheck::WideField &wide : checked.wideFields)
        TextOutput::problem(where(wide.line) + QLatin1String(": ") +
                            QString(HolvarText::WideField)
                                .arg(wide.name, wide.field)
                                .arg(wide.used.size())
                                .arg(wide.used));
    // Any refused line makes the script BadInput, whether or not strict is set.
    const bool refuse = !checked.problems.isEmpty() || (strict && !checked.wideFields.isEmpty());
    return refuse ? ExitStatus::BadInput : ExitStatus::Success;
}

ExitStatus save(const QString &path, const QString &script, Tessel::RegisterUtility &utility)
{
    if (isConfiguration(path))
        return utility.saveConfiguration(path, script).written ? ExitStatus::Success
                                                               : ExitStatus::BadInput;
    // Standard output gets the Latin-1 bytes directly, with no replacement file.
    if (InputFiles::isStandard(path)) {
        if (TextOutput::outBytes(script.toLatin1()))
            return ExitStatus::Success;
        TextOutput::problem(QString(HolvarText::CannotWrite)
                                .arg(HolvarText::StandardOutput, QStringLiteral("write failed")));
        return ExitStatus::BadInput;
    }
    // Not committed, the new file is dropped with the object and the old one stays.
    Records::OutputFile file(path);
    // Each step runs only if the one before it succeeded; a failure at any step prints the file's
    // error string.
    if (file.open() && Records::writeWhole(file.device(), script.toLatin1()) && file.commit())
        return ExitStatus::Success;
    TextOutput::problem(QString(HolvarText::CannotWrite).arg(path, file.errorString()));
    return ExitStatus::BadInput;
}

} // namespace ScriptFile

} // namespace Holvar
