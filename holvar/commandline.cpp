/*
 * Wraps QCommandLineParser for one subcommand, run as "holvar COMMAND ARGS". The constructor sets
 * the description and --help, and the add calls register options before parse runs. parse drops
 * the first argument, prints help with the usage line rewritten to name the command, and checks
 * the positional count. Every refused command line goes through usageError, which writes two lines
 * to standard error and returns the usage status.
 */
#include "commandline.h"

#include "holvartexts.h"
#include "textoutput.h"

CommandLine::CommandLine(const QString &command, const QString &description) : m_command(command)
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
}

void CommandLine::addPortOption()
{
    m_parser.addOption({QStringLiteral("port"), HolvarText::PortOption, QStringLiteral("P")});
}

void CommandLine::addJsonOption()
{
    m_parser.addOption({QStringLiteral("json"), HolvarText::JsonOption});
}

void CommandLine::addSerialOption()
{
    m_parser.addOption({QStringLiteral("serial"), HolvarText::SerialOption, QStringLiteral("S")});
}

std::optional<ExitStatus> CommandLine::takeSerial(QString &serial) const
{
    const QStringList given = serials();
    // Two or more --serial values are refused, and the message carries how many were given.
    if (given.size() > 1)
        return usageError(QString(HolvarText::SerialOnce).arg(given.size()));
    serial = given.value(0).trimmed();
    // given.value(0) yields an empty string when no --serial was given, which passes; an empty or
    // blank-only value that was typed is refused instead.
    if (!given.isEmpty() && serial.isEmpty())
        return usageError(HolvarText::EmptySerial);
    return std::nullopt;
}

std::optional<ExitStatus> CommandLine::parse(const QStringList &arguments, int least, int most,
                                             const QString &positionalNames)
{
    // "holvar COMMAND ARGS": the parser takes the command's place as the program's.
    if (!m_parser.parse(arguments.mid(1)))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        // The usage line names the program file only; it names the command here.
        QString help = m_parser.helpText();
        // For a usage line "Usage: prog [options]", from is the index after ": " and to is the
        // index of " [options]". A missing ": " gives -1 + 2 = 1, which the check below skips.
        const qsizetype from = help.indexOf(QLatin1String(": ")) + 2;
        const qsizetype to = help.indexOf(QLatin1String(" [options]"));
        if (from >= 2 && to > from)
            help.replace(from, to - from, HolvarText::ProgramName + u' ' + m_command);
        TextOutput::out(help);
        return ExitStatus::Success;
    }
    const qsizetype count = m_parser.positionalArguments().size();
    // Too few and too many positional arguments get the same message, which names the command and
    // the expected arguments.
    if (count < least || count > most)
        return usageError(QString(HolvarText::NeedsFiles).arg(m_command, positionalNames));
    return std::nullopt;
}

ExitStatus CommandLine::usageError(const QString &text) const
{
    TextOutput::errLine(HolvarText::ProgramName + QLatin1String(": ") + text);
    TextOutput::errLine(QString(HolvarText::TryCommandHelp).arg(m_command));
    return ExitStatus::Usage;
}
