/*
 * Builds and checks one subcommand's command line on top of QCommandLineParser. Every command gets
 * --help and --no-progress; --port, --json, --serial and --operator are added on request. parse
 * records whether --json was typed, parses, handles help, turns progress output off, refuses
 * repeated options, then checks the positional count. takeSerial and takeOperator read their
 * single value afterwards. Each refusal goes through usageError, which also prints a JSON object
 * when --json was asked for.
 */
#include "holvar/commandoptions.h"

#include "holvar/helptext.h"
#include "holvar/holvartexts.h"
#include "holvar/jsonoutput.h"
#include "holvar/progressline.h"
#include "holvar/textoutput.h"

namespace Holvar {

CommandLine::CommandLine(const QString &command, const QString &description) : m_command(command)
{
    m_parser.setApplicationDescription(description);
    HelpText::addHelpOption(m_parser);
    // Added for every command; parse acts on it by switching ProgressLine off.
    m_parser.addOption({QStringLiteral("no-progress"), HolvarText::NoProgressOption});
}

QString CommandLine::helpText() const
{
    return HelpText::forCommand(m_parser, m_command);
}

void CommandLine::addOperatorOption()
{
    m_parser.addOption(
        {QStringLiteral("operator"), HolvarText::OperatorOption, QStringLiteral("NAME")});
}

std::optional<ExitStatus> CommandLine::takeOperator(QString &name) const
{
    // Without --operator, name is left untouched and the command goes on.
    if (!m_parser.isSet(QStringLiteral("operator")))
        return std::nullopt;
    const QStringList given = m_parser.values(QStringLiteral("operator"));
    if (given.size() > 1)
        return usageError(HolvarText::OperatorOnce);
    // The value is trimmed, so a blank-only name counts as empty and is refused.
    name = given.first().trimmed();
    if (name.isEmpty())
        return usageError(HolvarText::EmptyOperator);
    return std::nullopt;
}

void CommandLine::addPortOption()
{
    m_parser.addOption({QStringLiteral("port"), HolvarText::PortOption, QStringLiteral("P")});
}

void CommandLine::addJsonOption(const QString &description)
{
    m_parser.addOption({QStringLiteral("json"),
                        description.isEmpty() ? QString(HolvarText::JsonOption) : description});
    // parse checks this before scanning the raw arguments for --json, so a command without the
    // option never emits JSON.
    m_hasJson = true;
}

void CommandLine::addSerialOption()
{
    m_parser.addOption({QStringLiteral("serial"), HolvarText::SerialOption, QStringLiteral("S")});
}

std::optional<ExitStatus> CommandLine::takeSerial(QString &serial) const
{
    const QStringList given = serials();
    if (given.size() > 1)
        return usageError(QString(HolvarText::SerialOnce).arg(given.size()));
    serial = given.value(0).trimmed();
    if (!given.isEmpty() && serial.isEmpty())
        return usageError(HolvarText::EmptySerial);
    return std::nullopt;
}

QString CommandLine::repeatedOption() const
{
    // --port, --serial and --operator say more about themselves where they are taken.
    return HelpText::repeatedOption(
        m_parser, m_repeatable + QStringList{QStringLiteral("port"), QStringLiteral("serial"),
                                             QStringLiteral("operator")});
}

std::optional<ExitStatus> CommandLine::parse(const QStringList &arguments, int least, int most,
                                             const QString &positionalNames)
{
    // The raw arguments are scanned before parsing, so usageError can answer in JSON even when the
    // parser refuses the line. Only the exact "--json" token counts.
    m_jsonAsked = m_hasJson && arguments.contains(QStringLiteral("--json"));
    // "holvar COMMAND ARGS": the parser takes the command's place as the program's.
    if (!m_parser.parse(arguments.mid(1)))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        TextOutput::out(helpText());
        return ExitStatus::Success;
    }
    // This switch is global through ProgressLine. It comes after the help check, so printing help
    // does not turn progress off.
    if (m_parser.isSet(QStringLiteral("no-progress")))
        ProgressLine::setEnabled(false);
    // Repeated options are checked before the positional count, so a doubled --port is reported
    // even when files are missing too.
    if (const QString repeated = repeatedOption(); !repeated.isEmpty())
        return usageError(repeated);
    const QStringList given = m_parser.positionalArguments();
    if (given.size() < least)
        return usageError(QString(HolvarText::NeedsFiles).arg(m_command, positionalNames));
    // Surplus arguments are named: with most = 2 and "a b c" given, the message lists "c".
    if (given.size() > most)
        return usageError(QString(HolvarText::LeftOver)
                              .arg(m_command, positionalNames, given.mid(most).join(u' ')));
    return std::nullopt;
}

ExitStatus CommandLine::usageError(const QString &text) const
{
    TextOutput::problem(text);
    TextOutput::errLine(QString(HolvarText::TryCommandHelp).arg(m_command));
    // exitStatus is the numeric usage status, and error repeats the same text that went to
    // standard error.
    if (m_jsonAsked)
        JsonOutput::print(QJsonObject{
            {"command", m_command}, {"exitStatus", int(ExitStatus::Usage)}, {"error", text}});
    return ExitStatus::Usage;
}

} // namespace Holvar
