/*
 * Reads the command line in two stages around the application object: answerEarly works from the
 * raw argv and answers --help and --version on stdout, while refuseRest and value parse
 * QCoreApplication::arguments() once the application exists. Each stage builds a fresh parser
 * through describe, so help, version and the tool's own options are known the same way every time.
 * A returned number is an exit code; nullopt means nothing was answered or refused.
 */
#include "windowhelpers/windowcommandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace WindowHelpers {

namespace {

const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Shows this text and ends."));
const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Shows the version and ends."));

void describe(QCommandLineParser &parser, const WindowCommandLine &line)
{
    parser.setApplicationDescription(line.description);
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    for (const QCommandLineOption &option : line.options)
        parser.addOption(option);
}

} // namespace

std::optional<int> WindowCommandLine::answerEarly(int argc, char *argv[]) const
{
    // With only the program's name there is nothing to answer, and no parser is built.
    if (argc < 2)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describe(parser, *this);
    // Qt's own options are unknown here and left for QApplication; only the answers that
    // need no window are looked for.
    parser.parse(arguments);
    QTextStream out(stdout);
    if (parser.isSet(helpOption)) {
        // The parser's usage line names the program by its path; the text names it.
        QString help = parser.helpText();
        // Example: for "Usage: /opt/bin/tool [options]", from lands just past ": " and to at "
        // [options]", so the path between them becomes the program's name; if either text is
        // missing, from is 1 or to is -1 and the help stays as it is.
        const qsizetype from = help.indexOf(QLatin1String(": ")) + 2;
        const qsizetype to = help.indexOf(QLatin1String(" [options]"));
        if (from >= 2 && to > from)
            help.replace(from, to - from, program);
        out << help;
        return 0;
    }
    if (parser.isSet(versionOption)) {
        out << program << ' ' << version << Qt::endl;
        return 0;
    }
    return std::nullopt;
}

std::optional<int> WindowCommandLine::refuseRest() const
{
    QCommandLineParser parser;
    describe(parser, *this);
    const QStringList arguments = QCoreApplication::arguments();
    QString problem;
    // Parsing fails on an unknown option or a missing value, and the error text names it;
    // otherwise any positional argument is refused.
    if (!parser.parse(arguments))
        problem = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        problem =
            QStringLiteral("takes no arguments: %1").arg(parser.positionalArguments().join(u' '));
    if (problem.isEmpty())
        return std::nullopt;
    QTextStream err(stderr);
    err << program << ": " << problem << Qt::endl << "Try '" << program << " --help'." << Qt::endl;
    return 2;
}

// Parses the arguments again at each call; an option that was not given yields its default value,
// or empty when it has none.
QString WindowCommandLine::value(const QString &option) const
{
    QCommandLineParser parser;
    describe(parser, *this);
    parser.parse(QCoreApplication::arguments());
    return parser.value(option);
}

// Takes the version from the HOLVAR_VERSION macro, which must expand to a string literal for
// QStringLiteral.
QString WindowCommandLine::packageVersion()
{
    return QStringLiteral(HOLVAR_VERSION);
}

} // namespace WindowHelpers
