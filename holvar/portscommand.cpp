/*
 * Runs `ports`. Each COM number from 1 to the map's highest is looked at, and probed when --probe
 * is given, giving one text line or one JSON entry. Text lines go out as each port is looked at,
 * while JSON entries are gathered and printed as one object at the end. One Cancellation, watched
 * for an interrupt, goes to every look. The scan stops between ports once an interrupt is
 * requested, and the run then ends Interrupted with no JSON printed. With --probe, the run ends
 * NoModule when no port answered.
 */
#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/interruption.h"
#include "holvar/jsonoutput.h"
#include "holvar/portprobe.h"
#include "holvar/portreason.h"
#include "holvar/textoutput.h"
#include "link/cancellation.h"
#include "link/portmap.h"

namespace Holvar {

ExitStatus portsCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("ports"), HolvarText::PortsDescription);
    line.parser().addOption({QStringLiteral("probe"), HolvarText::ProbeOption});
    line.addJsonOption();
    if (const auto ended = line.parse(arguments, 0, 0, QStringLiteral("no files")))
        return *ended;
    const bool probe = line.parser().isSet(QStringLiteral("probe"));

    QJsonArray entries;
    QStringList notPermitted;
    bool anyAnswered = false;
    Link::Cancellation scan;
    const Interruption::Watch watch(scan);
    for (int com = 1; com <= Link::PortMap::HighestPort && !Interruption::requested(); ++com) {
        const PortProbe port = PortProbe::look(com, probe, scan);
        anyAnswered = anyAnswered || port.answered;
        // Collected so that, in text mode, the dialout hint for each such device is repeated after
        // the whole table rather than lost among its lines.
        if (port.state == PortProbe::State::NotPermitted)
            notPermitted.append(port.device);
        const QString hint = port.state == PortProbe::State::NotPermitted
                                 ? QString(HolvarText::DialoutHint).arg(port.device)
                                 : QString();
        if (line.json()) {
            QJsonObject entry{{"port", QStringLiteral("COM%1").arg(com)},
                              {"device", port.device},
                              {"state", port.stateText()}};
            if (!port.error.isEmpty())
                entry.insert(QStringLiteral("error"), port.error);
            if (!hint.isEmpty())
                entry.insert(QStringLiteral("hint"), hint);
            if (!port.holder.isEmpty())
                entry.insert(QStringLiteral("heldBy"), port.holder);
            if (port.probed) {
                entry.insert(QStringLiteral("answered"), port.answered);
                entry.insert(QStringLiteral("identification"), port.identification);
            }
            entries.append(entry);
            continue;
        }
        QString text = QStringLiteral("COM%1").arg(com).leftJustified(6) +
                       (port.device.isEmpty() ? QStringLiteral("-") : port.device) +
                       QLatin1String("  ") + port.stateText();
        if (!port.holder.isEmpty())
            text += QLatin1String(" (") + port.holder + u')';
        // An answer shows the identification. A port that opened but gave no module says why: no
        // answer, or what it answered instead. Any other state shows NoAnswer, its state already
        // printed before.
        if (port.probed)
            text += QLatin1String("  ") + (port.answered ? port.identification
                                           : port.state == PortProbe::State::Present
                                               ? PortReason::whyNoModule(port)
                                               : QString(HolvarText::NoAnswer));
        TextOutput::outLine(text);
    }
    if (Interruption::requested())
        return ExitStatus::Interrupted;
    if (line.json())
        JsonOutput::print(QJsonObject{{"command", "ports"}, {"ports", entries}});
    else
        for (const QString &device : std::as_const(notPermitted))
            TextOutput::problem(QString(HolvarText::DialoutHint).arg(device));
    // Without --probe the scan succeeds even when no module is anywhere. With --probe, one
    // answering port among sixteen is enough for Success.
    return probe && !anyAnswered ? ExitStatus::NoModule : ExitStatus::Success;
}

} // namespace Holvar
