/*
 * Rewrites the parser's usage line to name the command, adds the help option, and finds a value
 * option given more than once.
 */
#include "holvar/helptext.h"

#include "holvar/holvartexts.h"

namespace Holvar::HelpText {

QString forCommand(const QCommandLineParser &parser, const QString &command)
{
    QString help = parser.helpText();
    // The program's path lies between the first ": " and " [options]"; if either is absent, the
    // help is returned unchanged. For example, "Usage: /opt/holvar [options]" becomes "Usage:
    // holvar diff [options]".
    const qsizetype from = help.indexOf(QLatin1String(": ")) + 2;
    const qsizetype to = help.indexOf(QLatin1String(" [options]"));
    if (from >= 2 && to > from)
        help.replace(from, to - from, HolvarText::ProgramName + u' ' + command);
    return help;
}

void addHelpOption(QCommandLineParser &parser)
{
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, HolvarText::HelpOption});
}

QString repeatedOption(const QCommandLineParser &parser, const QStringList &allowed)
{
    for (const QString &name : parser.optionNames()) {
        // A flag carries no values, so only a value option can be caught. Only the first one found
        // is reported.
        if (allowed.contains(name) || parser.values(name).size() < 2)
            continue;
        // A one-letter name gets one dash and a longer name two.
        return QString(HolvarText::OptionOnce)
            .arg((name.size() == 1 ? QLatin1String("-") : QLatin1String("--")) + name);
    }
    return {};
}

} // namespace Holvar::HelpText
