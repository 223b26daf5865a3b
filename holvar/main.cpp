#include "holvar/commands.h"
#include "holvar/holvartexts.h"
#include "holvar/interruption.h"
#include "holvar/recordscommand.h"
#include "holvar/textoutput.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

namespace {
using Command = ExitStatus (*)(const QStringList &);

void showHelp()
{
    TextOutput::outLine(QStringLiteral("Usage: holvar COMMAND [options]\n\n") +
                        HolvarText::ProgramDescription);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(HolvarText::ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(HOLVAR_VERSION));
    const QStringList arguments = QCoreApplication::arguments();

    const QString first = arguments.value(1);
    if (first == u"--version" || first == u"-v") {
        TextOutput::outLine(HolvarText::ProgramName + u' ' +
                            QCoreApplication::applicationVersion());
        return 0;
    }
    static const QMap<QString, Command> commands{
        {QStringLiteral("ports"), portsCommand},  {QStringLiteral("run"), runCommand},
        {QStringLiteral("test"), testCommand},    {QStringLiteral("dump"), dumpCommand},
        {QStringLiteral("diff"), diffCommand},    {QStringLiteral("convert"), convertCommand},
        {QStringLiteral("update"), updateCommand}, {QStringLiteral("serve"), serveCommand}};

    QStringList commandArguments = arguments;
    QString name = first;
    if (first == u"--help" || first == u"-h" || first == u"help") {
        // "holvar help COMMAND" is "holvar COMMAND --help".
        if (arguments.size() < 3) {
            showHelp();
            return 0;
        }
        name = arguments[2];
        if (name != u"records" && !commands.contains(name)) {
            TextOutput::problem(QString(HolvarText::NoHelpFor).arg(name));
            TextOutput::errLine(HolvarText::TryHelp);
            return int(ExitStatus::Usage);
        }
        // "holvar help records export" is "holvar records export --help".
        commandArguments = {arguments[0], name};
        if (name == u"records" && arguments.size() > 3)
            commandArguments << arguments[3];
        commandArguments << QStringLiteral("--help");
    }

    if (name == u"records") {
        // The station's records: list, show, export, sync.
        QTextStream out(stdout);
        QTextStream err(stderr);
        return Records::runRecordsCommand(commandArguments.mid(2), out, err);
    }

    const auto command = commands.constFind(name);
    if (command == commands.cend()) {
        TextOutput::problem(first.isEmpty() ? QStringLiteral("no command given")
                                            : QString(HolvarText::UnknownCommand).arg(first));
        TextOutput::errLine(HolvarText::TryHelp);
        return int(ExitStatus::Usage);
    }
    Interruption::install();
    return int((*command)(commandArguments));
}
