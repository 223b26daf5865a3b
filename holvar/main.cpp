#include "commands.h"
#include "holvartexts.h"
#include "interruption.h"
#include "recordscommand.h"
#include "textoutput.h"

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
    if (first == u"--help" || first == u"-h" || first == u"help") {
        showHelp();
        return 0;
    }

    if (first == u"records") {
        // The station's records: list, show, export, sync.
        QTextStream out(stdout);
        QTextStream err(stderr);
        return Records::runRecordsCommand(arguments.mid(2), out, err);
    }

    static const QMap<QString, Command> commands{
        {QStringLiteral("ports"), portsCommand},  {QStringLiteral("run"), runCommand},
        {QStringLiteral("test"), testCommand},    {QStringLiteral("dump"), dumpCommand},
        {QStringLiteral("diff"), diffCommand},    {QStringLiteral("convert"), convertCommand},
        {QStringLiteral("update"), updateCommand}, {QStringLiteral("serve"), serveCommand}};
    const auto command = commands.constFind(first);
    if (command == commands.cend()) {
        TextOutput::errLine(HolvarText::ProgramName + QLatin1String(": ") +
                            (first.isEmpty() ? QStringLiteral("no command given")
                                             : QString(HolvarText::UnknownCommand).arg(first)));
        TextOutput::errLine(HolvarText::TryHelp);
        return int(ExitStatus::Usage);
    }
    Interruption::install();
    return int((*command)(arguments));
}
