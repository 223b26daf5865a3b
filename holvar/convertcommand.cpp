#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/scriptfile.h"
#include "holvar/tesselsession.h"
#include "holvar/textoutput.h"

#include <QTemporaryDir>

namespace Holvar {

namespace {
// The script's first n lines (each ends with its line feed).
QString firstLines(const QString &script, qsizetype n)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < n && end < script.size(); ++i) {
        const qsizetype lineFeed = script.indexOf(u'\n', end);
        end = lineFeed < 0 ? script.size() : lineFeed + 1;
    }
    return script.left(end);
}

// What the configuration writer says of a script, converted into a scratch file: the
// messages of the lines it could not take (a W line whose operand is bad, say, which it
// keeps as a comment). The writer names no line, so the caller finds it by converting
// ever shorter beginnings of the script.
QStringList rejections(const QString &script, const QTemporaryDir &folder)
{
    TesselSession scratch(TesselSession::LogTo::RecordOnly);
    QStringList said;
    scratch.takeMessagesWith([&said](const QString &text) { said.append(text); });
    ScriptFile::save(folder.filePath(QStringLiteral("scratch.cfg")), script, scratch.utility());
    return said;
}

// The first rejected line (1 on) and its message, or 0 when the writer takes every line.
std::pair<qsizetype, QString> firstRejectedLine(const QString &script, const QTemporaryDir &folder)
{
    const QStringList all = rejections(script, folder);
    if (all.isEmpty())
        return {0, QString()};
    const qsizetype lines = script.count(u'\n') + (script.endsWith(u'\n') ? 0 : 1);
    // The least n whose first n lines are rejected: a beginning that holds the bad line
    // is rejected, a shorter one is not.
    qsizetype good = 0, bad = lines;
    QString message = all.first();
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        const QStringList said = rejections(firstLines(script, middle), folder);
        if (said.isEmpty()) {
            good = middle;
        } else {
            bad = middle;
            message = said.first();
        }
    }
    return {bad, message};
}
} // namespace

ExitStatus convertCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("convert"), HolvarText::ConvertDescription);
    line.parser().addPositionalArgument(
        QStringLiteral("IN"), QStringLiteral("script or .cfg file, - for standard input"));
    line.parser().addPositionalArgument(
        QStringLiteral("OUT"),
        QStringLiteral(".cfg file, or a script by any other name, - for standard output"));
    if (const auto ended = line.parse(arguments, 2, 2, QStringLiteral("IN and OUT")))
        return *ended;
    const QString in = line.positional()[0];
    const QString out = line.positional()[1];

    TesselSession session(TesselSession::LogTo::RecordOnly);
    QString script;
    ExitStatus status = ScriptFile::load(in, session.utility(), script);
    if (status != ExitStatus::Success)
        return status;
    session.locateMessagesIn(InputFiles::shownName(in), ScriptFile::isConfiguration(in));

    // A line the writer cannot take would be kept as a comment, and the file would load
    // without it: nothing is written then, and the line is named.
    if (ScriptFile::isConfiguration(out)) {
        const QTemporaryDir folder;
        const auto [rejected, message] = firstRejectedLine(script, folder);
        if (rejected > 0) {
            const QString where = ScriptFile::isConfiguration(in)
                                      ? QStringLiteral("%1 (script line %2): %3")
                                            .arg(InputFiles::shownName(in))
                                            .arg(rejected)
                                            .arg(TextOutput::excerpt(message))
                                      : QString(HolvarText::OnLine)
                                            .arg(InputFiles::shownName(in))
                                            .arg(rejected)
                                            .arg(TextOutput::excerpt(message));
            TextOutput::problem(where);
            TextOutput::problem(QString(HolvarText::NotWrittenRejected).arg(out));
            return ExitStatus::BadInput;
        }
    }
    status = ScriptFile::save(out, script, session.utility());
    return worse(status, session.outcome());
}

} // namespace Holvar
