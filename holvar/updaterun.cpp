#include "holvar/updaterun.h"

#include "link/discovery.h"
#include "link/frames.h"
#include "holvar/headlessconsole.h"
#include "holvar/holvartexts.h"
#include "holvar/interruption.h"
#include "ostrel/core/mainsub.h"
#include "ostrel/core/ostreltexts.h"
#include "holvar/portprobe.h"
#include "link/serialport.h"
#include "link/wait.h"

#include <QDir>
#include <QElapsedTimer>

namespace {
// On the line: a load word is "*y" and three bytes; a read-back is six out, three back.
constexpr int LoadCharactersPerWord = 5;
constexpr int VerifyCharactersPerWord = 9;
// Time for the module to take a frame after its last character arrived.
constexpr double SettleSeconds = 0.05;

} // namespace

UpdateRun::UpdateRun(const ChosenPort &port, const QString &image, const QString &imagesFolder,
                     const QString &serial)
    : m_port(port), m_image(image), m_imagesFolder(imagesFolder), m_serial(serial)
{}

UpdateRun::Progress UpdateRun::progress() const
{
    const QMutexLocker lock(&m_lock);
    return m_progress;
}

QStringList UpdateRun::takeNewLines()
{
    const QMutexLocker lock(&m_lock);
    return std::exchange(m_newLines, {});
}

void UpdateRun::addLine(const QString &line)
{
    const QMutexLocker lock(&m_lock);
    m_log.append(line);
    m_newLines.append(line);
}

void UpdateRun::transferStarted(UpgradeConsole::Transfer transfer, const QString &label)
{
    const QMutexLocker lock(&m_lock);
    if (transfer == UpgradeConsole::Transfer::Loading) {
        m_loadedBefore = m_wordsLoaded;
        m_progress = {label.toLower(), 0, 0, LoadCharactersPerWord};
    } else {
        m_progress = {QStringLiteral("verify"), 0, 0, VerifyCharactersPerWord};
    }
}

void UpdateRun::run()
{
    QElapsedTimer clock;
    clock.start();
    {
        HeadlessConsole console(m_image);
        if (m_oneOfSeveral)
            console.setMessageLabel(m_port.label());
        console.onLine = [this](const QString &line) { addLine(line); };
        console.onTransferStarted = [this](UpgradeConsole::Transfer transfer,
                                           const QString &label) { transferStarted(transfer, label); };
        console.onTransfer = [this](UpgradeConsole::Transfer transfer, qint64 done, qint64 total) {
            const QMutexLocker lock(&m_lock);
            m_progress.done = done;
            m_progress.total = total;
            if (transfer == UpgradeConsole::Transfer::Loading)
                m_wordsLoaded = m_loadedBefore + done;
            else
                m_wordsVerified = done;
        };

        // The code module, with the state its start-up would have set: the port found
        // (or named) and the two fixed images from the images folder.
        MainSub mainSub(console, m_run);
        mainSub.setUnitSerial(m_serial);
        mainSub.setFrontEnd(QStringLiteral("holvar"));
        ToolState &state = mainSub.state();
        state.UsbPort = qint16(m_port.com);
        const QDir folder(m_imagesFolder);
        state.ZeroImagePath = folder.filePath(OstrelText::ZeroImageName);
        state.BurnImagePath = folder.filePath(OstrelText::BurnImageName);
        m_result = mainSub.updateSequence().UpdateModule();
        console.flush();
        m_recordNotStored = !m_result.recordError.isEmpty();
    }
    m_status = Interruption::requested() && m_result.outcome != RunOutcome::DeviceLost
                   ? ExitStatus::Interrupted
                   : statusFor(m_result);
    // A blanking never confirmed: a module that does not answer its probe either (back in
    // normal mode after the final reset) was never there.
    if (m_status == ExitStatus::ModuleFailed && m_result.bootModeSent &&
        !m_result.blankingConfirmed && !Interruption::requested()) {
        const PortProbe probe = PortProbe::look(m_port.com, true, m_run);
        if (!probe.answered) {
            m_status = ExitStatus::NoModule;
            m_result.outcome = RunOutcome::NoModule;
            m_result.error = QString(HolvarText::NoModuleOnPort).arg(m_port.label());
        }
    }
    m_seconds = clock.nsecsElapsed() / 1e9;
}

ExitStatus UpdateRun::statusFor(const UpdateResult &result)
{
    switch (result.outcome) {
    case RunOutcome::NoModule:
    case RunOutcome::DeviceLost:
        return ExitStatus::NoModule;
    case RunOutcome::Cancelled:
        return ExitStatus::Interrupted;
    case RunOutcome::BadInput:
        return ExitStatus::BadInput;
    case RunOutcome::Complete:
        break;
    }
    return result.verdict == Records::Verdict::Pass ? ExitStatus::Success
                                                    : ExitStatus::ModuleFailed;
}

bool UpdateRun::finalReset()
{
    // Only a run that reached the module; a lost device gets nothing more.
    if (m_status != ExitStatus::Interrupted || !m_result.bootModeSent)
        return false;
    // The run's own end has come; the reset belongs to an ending of its own.
    const Cancellation ending;
    SerialPort port(ending);
    port.setCommPort(m_port.com);
    port.setSettings(QString::fromLatin1(WorkSettings));
    if (!port.setPortOpen(true))
        return false;
    addLine(OstrelText::ResetingModule);
    port.Output(ResetCommand());
    // Closing gives the device its old line settings back: first let the frame leave the
    // line and the module take it.
    port.drain();
    WaitSeconds(SettleSeconds, ending);
    port.setPortOpen(false);
    return true;
}
