#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/interruption.h"
#include "holvar/jsonoutput.h"
#include "holvar/portchoice.h"
#include "holvar/portnames.h"
#include "holvar/portprobe.h"
#include "holvar/portreason.h"
#include "holvar/progressline.h"
#include "holvar/textoutput.h"
#include "holvar/updaterun.h"
#include "link/cancellation.h"
#include "link/portmap.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "ostrel/core/findusbport.h"
#include "ostrel/core/imagetransfer.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/core/updateimages.h"
#include "records/runoperator.h"

#include <QDir>
#include <QEventLoop>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <memory>

namespace Holvar {

namespace {
constexpr int RedrawMs = 200;

// The three images, read once for every module before any port is touched. An empty
// blanking or control image is refused here, as holvar's own word; any other image that
// cannot be used ends each run before its port opens, with the log saying why.
std::optional<Ostrel::UpdateImages> readImages(const QString &image, const QString &imagesFolder)
{
    const QDir folder(imagesFolder);
    Ostrel::UpdateImages images =
        Ostrel::UpdateImages::read(folder.filePath(Ostrel::OstrelText::ZeroImageName),
                                   folder.filePath(Ostrel::OstrelText::BurnImageName), image);
    for (const Ostrel::UpdateImages::Image *fixed : {&images.blanking, &images.control}) {
        if (fixed->holdsNoItem) {
            // Without the log's "!!!! ": this is holvar's own word, before any log.
            TextOutput::problem(Ostrel::ImageTransfer::unusableImageReason(
                fixed->label, fixed->path, fixed->file.problem()));
            return std::nullopt;
        }
    }
    return images;
}

// A port --all leaves out, and why, as `holvar ports --probe` would say it.
void saySkipped(const PortProbe &probe)
{
    TextOutput::problem(QString(HolvarText::Skipped)
                            .arg(QStringLiteral("COM%1").arg(probe.com), probe.device,
                                 PortReason::whyNoModule(probe)));
}

// A port that another program holds, or that may not be opened, may have a module behind
// it that --all could not reach: it is listed with the modules, not updated.
bool mayHideAModule(const PortProbe &probe)
{
    return probe.state == PortProbe::State::Held || probe.state == PortProbe::State::NotPermitted;
}

QString unreachedReason(const PortProbe &probe)
{
    return QString(HolvarText::NotUpdated)
        .arg(QStringLiteral("COM%1").arg(probe.com), probe.device, PortReason::whyNoModule(probe));
}

// The modules to update: the ports named, every port where a module answers, or the
// one the upgrade tool's own search finds. comOfName: the COM number of each --port in the
// order given; unreached: the ports --all could not look behind.
std::optional<QList<ChosenPort>> modulesToUpdate(CommandLine &line, ExitStatus &status,
                                                 QList<int> &comOfName, QList<PortProbe> &unreached)
{
    const QStringList names = line.parser().values(QStringLiteral("port"));
    if (!names.isEmpty()) {
        QString badName;
        return PortChoice::choose(names, badName, &comOfName);
    }
    QList<ChosenPort> found;
    if (line.parser().isSet(QStringLiteral("all"))) {
        Link::Cancellation scan;
        const Interruption::Watch watch(scan);
        for (int com = 1; com <= Link::PortMap::HighestPort && !Interruption::requested(); ++com) {
            const PortProbe probe = PortProbe::look(com, true, scan);
            if (probe.answered)
                found.append({com, probe.device});
            else if (mayHideAModule(probe)) {
                unreached.append(probe);
                TextOutput::problem(unreachedReason(probe));
            } else if (!probe.device.isEmpty() && !Interruption::requested())
                saySkipped(probe);
        }
    } else {
        Link::Cancellation search;
        const Interruption::Watch watch(search);
        Link::SerialPort port(search);
        const int com = Ostrel::FindUsbPort(port);
        if (com != 0)
            found.append(PortChoice::port(com));
    }
    if (Interruption::requested()) {
        status = ExitStatus::Interrupted;
        return std::nullopt;
    }
    if (found.isEmpty() && unreached.isEmpty()) {
        TextOutput::errLine(Ostrel::OstrelText::ConnectCable);
        if (!line.parser().isSet(QStringLiteral("all")))
            PortReason::sayWhyNoModule(); // --all said it port by port already
        status = ExitStatus::NoModule;
        return std::nullopt;
    }
    return found;
}

// The unit serials given, checked before any port is touched: one --serial for each port
// named, in the same order, or one for the one module the search finds; none with --all,
// whose modules are known only once found. Each serial names one unit.
std::optional<QStringList> checkSerials(CommandLine &line, const QList<int> &comOfName,
                                        ExitStatus &status)
{
    const QStringList given = line.serials();
    if (given.isEmpty())
        return given;
    if (line.parser().isSet(QStringLiteral("all"))) {
        status = line.usageError(HolvarText::SerialsWithAll);
        return std::nullopt;
    }
    // A port named twice is one module: two serials for it pair with nothing.
    const qsizetype modules =
        comOfName.isEmpty() ? 1 : QSet<int>(comOfName.cbegin(), comOfName.cend()).size();
    if (given.size() != qMax<qsizetype>(1, comOfName.size()) || given.size() != modules) {
        status =
            line.usageError(QString(HolvarText::SerialsForPorts).arg(given.size()).arg(modules));
        return std::nullopt;
    }
    QStringList serials;
    for (const QString &serial : given) {
        const QString trimmed = serial.trimmed();
        if (trimmed.isEmpty()) {
            status = line.usageError(HolvarText::EmptySerial);
            return std::nullopt;
        }
        if (serials.contains(trimmed)) {
            status = line.usageError(QString(HolvarText::SerialTwice).arg(trimmed));
            return std::nullopt;
        }
        serials.append(trimmed);
    }
    return serials;
}

// The unit serial of each module by its COM number, paired as checkSerials allowed.
QMap<int, QString> serialsOf(const QStringList &serials, const QList<ChosenPort> &modules,
                             const QList<int> &comOfName)
{
    QMap<int, QString> serialOf;
    for (qsizetype i = 0; i < serials.size(); ++i)
        serialOf.insert(comOfName.isEmpty() ? modules.value(i).com : comOfName[i], serials[i]);
    return serialOf;
}

void printLog(const UpdateRun &run, const QStringList &lines, bool withHeader)
{
    if (withHeader)
        TextOutput::outLine(QStringLiteral("== %1 %2").arg(run.port().label(), run.port().device));
    for (const QString &line : lines)
        TextOutput::outLine(line);
}

QJsonObject recordOf(const UpdateRun &run)
{
    const Ostrel::UpdateResult &result = run.result();
    QJsonArray phases;
    for (const Records::Phase &phase : result.phases)
        phases.append(QJsonObject{{"name", phase.name},
                                  {"outcome", phase.outcome},
                                  {"checks", phase.checks},
                                  {"words", phase.words},
                                  {"firstFailingAddress", phase.firstFailingAddress}});
    QJsonObject record{{"port", run.port().label()},
                       {"device", run.port().device},
                       {"verdict", statusWord(run.status())},
                       {"exitStatus", int(withRecord(run.status(), !run.recordNotStored()))},
                       {"wordsLoaded", run.wordsLoaded()},
                       {"wordsVerified", run.wordsVerified()},
                       {"seconds", run.seconds()},
                       {"log", QJsonArray::fromStringList(run.log())},
                       {"phases", phases},
                       {"finalResetSent", result.finalResetSent}};
    if (!result.recordId.isEmpty())
        record.insert(QStringLiteral("recordId"), result.recordId);
    if (run.status() == ExitStatus::NoModule)
        record.insert(QStringLiteral("reason"), result.error);
    return record;
}
} // namespace

ExitStatus updateCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("update"), HolvarText::UpdateDescription);
    QCommandLineParser &parser = line.parser();
    parser.addOption({QStringLiteral("port"), HolvarText::PortsOption, QStringLiteral("P")});
    parser.addOption({QStringLiteral("all"), HolvarText::AllOption});
    parser.addOption({QStringLiteral("images"), HolvarText::ImagesOption, QStringLiteral("DIR"),
                      QStringLiteral(".")});
    parser.addOption({QStringLiteral("serial"), HolvarText::SerialsOption, QStringLiteral("S")});
    line.addJsonOption();
    line.addOperatorOption();
    line.allowRepeated(QStringLiteral("port"));
    line.allowRepeated(QStringLiteral("serial"));
    parser.addPositionalArgument(QStringLiteral("IMAGE"),
                                 QStringLiteral("the update image (.enc)"));
    if (const auto ended = line.parse(arguments, 1, 1, QStringLiteral("IMAGE")))
        return *ended;
    if (parser.isSet(QStringLiteral("port")) && parser.isSet(QStringLiteral("all")))
        return line.usageError(HolvarText::PortsOrAll);
    QString operatorName;
    if (const auto ended = line.takeOperator(operatorName))
        return *ended;
    Records::setRunOperator(operatorName);
    // The whole command line is checked before the images are read or a port is touched.
    QList<int> comOfName;
    if (const QStringList names = line.ports(); !names.isEmpty()) {
        if (const auto ended = narrowToNamedPorts(line, names))
            return *ended;
        QString badName;
        PortChoice::choose(names, badName, &comOfName);
    }
    ExitStatus status = ExitStatus::Success;
    const std::optional<QStringList> serials = checkSerials(line, comOfName, status);
    if (!serials)
        return status;

    const QString image = QDir::current().absoluteFilePath(line.positional().first());
    const QString images = QDir::current().absoluteFilePath(parser.value(QStringLiteral("images")));

    QList<PortProbe> unreached;
    std::optional<QList<ChosenPort>> modules;
    const std::optional<Ostrel::UpdateImages> read = readImages(image, images);
    if (!read)
        status = ExitStatus::BadInput;
    else
        modules = modulesToUpdate(line, status, comOfName, unreached);
    if (!modules) {
        if (line.json())
            JsonOutput::print(QJsonObject{
                {"command", "update"}, {"exitStatus", int(status)}, {"modules", QJsonArray()}});
        return status;
    }
    const QMap<int, QString> serialOf = serialsOf(*serials, *modules, comOfName);

    std::vector<std::unique_ptr<UpdateRun>> runs;
    for (const ChosenPort &port : *modules)
        runs.push_back(std::make_unique<UpdateRun>(port, *read, serialOf.value(port.com)));

    // One module: its log as it grows. Several: each log once its run has ended, so
    // their lines never interleave; the progress lines show them meanwhile.
    const bool single = runs.size() == 1;
    for (auto &run : runs)
        run->setOneOfSeveral(!single);
    ProgressLine progress(int(runs.size()));
    std::vector<bool> printed(runs.size(), false);
    const auto refresh = [&] {
        progress.erase();
        for (size_t i = 0; i < runs.size(); ++i) {
            UpdateRun &run = *runs[i];
            const bool ended = run.isFinished();
            const QStringList lines = run.takeNewLines();
            if (!line.json() && single)
                printLog(run, lines, false);
            if (!line.json() && !single && ended && !printed[i])
                printLog(run, run.log(), true);
            else if (!line.json() && !single && printed[i] && !lines.isEmpty())
                printLog(run, lines, true); // the final reset after Ctrl+C
            printed[i] = printed[i] || ended;
            const UpdateRun::Progress now = run.progress();
            progress.set(int(i), run.port().label(), ended ? QString() : now.phase, now.done,
                         now.total,
                         ProgressLine::wordsPerSecondFor(qMax(1, now.charactersPerWord)));
        }
        if (!line.json())
            progress.draw();
    };

    QEventLoop loop;
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, &loop, [&] {
        refresh();
        if (std::all_of(runs.cbegin(), runs.cend(),
                        [](const auto &run) { return run->isFinished(); }))
            loop.quit();
    });
    for (auto &run : runs)
        run->start();
    redraw.start(RedrawMs);
    loop.exec();
    for (auto &run : runs)
        run->wait();
    bool resetSent = false;
    for (auto &run : runs)
        resetSent = run->finalReset() || resetSent;
    // The sequence pauses through a module's reset; so does the end after Ctrl+C, or an
    // update started at once would lose its first frames in that reset.
    if (resetSent)
        Link::WaitSeconds(UpdateRun::ResetSeconds, Link::Cancellation());
    refresh();
    progress.erase();

    // Every module, in COM order: those updated and those whose port could not be reached.
    QMap<int, QJsonObject> records;
    QMap<int, QString> summary;
    for (const auto &run : runs) {
        // A module whose record was not stored counts above every verdict but Ctrl+C.
        status = worse(status, withRecord(run->status(), !run->recordNotStored()));
        records.insert(run->port().com, recordOf(*run));
        summary.insert(run->port().com, run->port().label().leftJustified(7) +
                                            statusWord(run->status()).leftJustified(13) +
                                            QStringLiteral("%1 s").arg(run->seconds(), 0, 'f', 1));
    }
    for (const PortProbe &probe : std::as_const(unreached)) {
        status = worse(status, ExitStatus::NoModule);
        const QString label = QStringLiteral("COM%1").arg(probe.com);
        records.insert(probe.com, QJsonObject{{"port", label},
                                              {"device", probe.device},
                                              {"verdict", statusWord(ExitStatus::NoModule)},
                                              {"exitStatus", int(ExitStatus::NoModule)},
                                              {"reason", unreachedReason(probe)}});
        summary.insert(probe.com, label.leftJustified(7) +
                                      statusWord(ExitStatus::NoModule).leftJustified(13) +
                                      PortReason::whyNoModule(probe));
    }
    if (line.json()) {
        QJsonArray modulesJson;
        for (const QJsonObject &record : std::as_const(records))
            modulesJson.append(record);
        JsonOutput::print(QJsonObject{
            {"command", "update"}, {"exitStatus", int(status)}, {"modules", modulesJson}});
    } else if (summary.size() > 1) {
        TextOutput::outLine(QString());
        for (const QString &text : std::as_const(summary))
            TextOutput::outLine(text);
    }
    return status;
}

} // namespace Holvar
