#include "holvar/commands.h"
#include "holvar/holvartexts.h"
#include "holvar/interruption.h"
#include "holvar/recordscommand.h"
#include "holvar/textoutput.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

namespace {
using Command = Holvar::ExitStatus (*)(const QStringList &);

void showHelp()
{
    Holvar::TextOutput::outLine(QStringLiteral("Usage: holvar COMMAND [options]\n\n") +
                                Holvar::HolvarText::ProgramDescription);
}
} // namespace

int main(int argc, char *argv[])
{
    // Before anything else: a signal that comes while the program starts (a terminal closed
    // at once) ends it as one that comes later does, with its status and its words.
    Holvar::Interruption::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Holvar::HolvarText::ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(HOLVAR_VERSION));
    const QStringList arguments = QCoreApplication::arguments();

    const QString first = arguments.value(1);
    if (first == u"--version" || first == u"-v") {
        if (arguments.size() > 2) {
            Holvar::TextOutput::problem(
                QString(Holvar::HolvarText::VersionAlone).arg(first, arguments[2]));
            Holvar::TextOutput::errLine(Holvar::HolvarText::TryHelp);
            return int(Holvar::ExitStatus::Usage);
        }
        Holvar::TextOutput::outLine(Holvar::HolvarText::ProgramName + u' ' +
                                    QCoreApplication::applicationVersion());
        return 0;
    }
    static const QMap<QString, Command> commands{
        {QStringLiteral("ports"), Holvar::portsCommand},
        {QStringLiteral("run"), Holvar::runCommand},
        {QStringLiteral("test"), Holvar::testCommand},
        {QStringLiteral("dump"), Holvar::dumpCommand},
        {QStringLiteral("diff"), Holvar::diffCommand},
        {QStringLiteral("convert"), Holvar::convertCommand},
        {QStringLiteral("update"), Holvar::updateCommand},
        {QStringLiteral("serve"), Holvar::serveCommand}};

    QStringList commandArguments = arguments;
    QString name = first;
    if (first == u"--help" || first == u"-h" || first == u"help") {
        // "holvar help COMMAND" is "holvar COMMAND --help".
        if (arguments.size() < 3) {
            showHelp();
            return 0;
        }
        name = arguments[2];
        if (name == u"help" || name == u"--help" || name == u"-h") {
            showHelp(); // "holvar help help": this is all there is
            return 0;
        }
        if (name != u"records" && !commands.contains(name)) {
            Holvar::TextOutput::problem(QString(Holvar::HolvarText::NoHelpFor).arg(name));
            Holvar::TextOutput::errLine(Holvar::HolvarText::TryHelp);
            return int(Holvar::ExitStatus::Usage);
        }
        // "holvar help records export" is "holvar records export --help".
        commandArguments = {arguments[0], name};
        if (name == u"records" && arguments.size() > 3)
            commandArguments << arguments[3];
        commandArguments << QStringLiteral("--help");
    }

    if (name == u"records") {
        // The station's records: list, show, export, sync.
        if (!Holvar::Interruption::leaveToDefault()) {
            Holvar::TextOutput::problem(Holvar::HolvarText::InterruptedRun);
            return int(Holvar::ExitStatus::Interrupted);
        }
        QTextStream out(stdout);
        QTextStream err(stderr);
        return int(Holvar::RecordsCommand::runRecordsCommand(commandArguments.mid(2), out, err));
    }

    const auto command = commands.constFind(name);
    if (command == commands.cend()) {
        Holvar::TextOutput::problem(first.isEmpty()
                                        ? QStringLiteral("no command given")
                                        : QString(Holvar::HolvarText::UnknownCommand).arg(first));
        Holvar::TextOutput::errLine(Holvar::HolvarText::TryHelp);
        return int(Holvar::ExitStatus::Usage);
    }
    Holvar::ExitStatus status = (*command)(commandArguments);
    // Standard output may stop mid-dump: the operator is told the run did not end itself.
    if (status == Holvar::ExitStatus::Interrupted)
        Holvar::TextOutput::problem(Holvar::HolvarText::InterruptedBeforeVerdict);
    // Lines standard output did not take (a full disk under "holvar dump > file") leave the
    // command's answer unwritten: never a success.
    if (const QString refused = Holvar::TextOutput::outputFailure(); !refused.isEmpty()) {
        Holvar::TextOutput::problem(QString(Holvar::HolvarText::CannotWrite)
                                        .arg(Holvar::HolvarText::StandardOutput, refused));
        if (status == Holvar::ExitStatus::Success)
            status = Holvar::ExitStatus::BadInput;
    }
    return int(status);
}
