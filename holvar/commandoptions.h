#pragma once

#include "holvar/exitstatus.h"

#include <QCommandLineParser>
#include <QString>
#include <optional>

namespace Holvar {

// One command's options: its own --help, and a wrong command line reported on standard
// error with the usage status.
class CommandLine
{
public:
    CommandLine(const QString &command, const QString &description);

    QCommandLineParser &parser() { return m_parser; }

    // The command's help, its usage line naming "holvar COMMAND".
    QString helpText() const;

    // Adds the usual --port (single), --json options. With --json a wrong command line is
    // a JSON object too: {"exitStatus": 2, "error": ...}.
    void addPortOption();
    void addJsonOption(const QString &description = {});
    // An option that takes a value and may be given more than once (update's --port);
    // every other one given twice is a usage error, not its last value taken.
    void allowRepeated(const QString &name) { m_repeatable.append(name); }
    // --serial S: the unit serial of the one module of the run.
    void addSerialOption();

    // --operator NAME: the operator kept in the run's station record instead of the
    // settings' one. Empty when the command goes on (name set when it was given), else the
    // usage status for --operator given twice or empty.
    void addOperatorOption();
    std::optional<ExitStatus> takeOperator(QString &name) const;

    // Parses "holvar COMMAND ARGS...". Empty when the command goes on; otherwise the
    // status to end with (its help was printed, or the command line is wrong). Checks
    // that there are between least and most positional arguments.
    std::optional<ExitStatus> parse(const QStringList &arguments, int least, int most,
                                    const QString &positionalNames);

    // Reports a wrong command line; returns the usage status.
    ExitStatus usageError(const QString &text) const;

    QStringList positional() const { return m_parser.positionalArguments(); }
    bool json() const { return m_parser.isSet(QStringLiteral("json")); }
    QString port() const { return m_parser.value(QStringLiteral("port")); }
    // The --port names given, an empty one too ("--port $UNSET" is not "no --port").
    QStringList ports() const { return m_parser.values(QStringLiteral("port")); }
    QStringList serials() const { return m_parser.values(QStringLiteral("serial")); }
    // The one --serial of a run (empty when none was given). Empty when the command
    // goes on, else the usage status for a --serial given twice or empty.
    std::optional<ExitStatus> takeSerial(QString &serial) const;

private:
    // What is wrong with an option given more than once that may not be, or empty.
    QString repeatedOption() const;

    QString m_command;
    QCommandLineParser m_parser;
    QStringList m_repeatable;
    bool m_hasJson = false;
    bool m_jsonAsked = false; // --json was on the command line, whether it parsed or not
};

} // namespace Holvar
