#include "ostrel/core/updatesequence.h"

#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/portmap.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "ostrel/core/imagetransfer.h"
#include "ostrel/core/keptlog.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/core/toolstate.h"
#include "ostrel/core/upgradeconsole.h"
#include "records/recordstexts.h"

namespace Ostrel {

using namespace OstrelText;
using Records::Verdict;

namespace {
// A blanking check that fails for the seventh time ends the run.
constexpr int MostBlankingRetries = 6;
} // namespace

UpdateSequence::UpdateSequence(Link::SerialPort &port, KeptLog &console, ToolState &state,
                               ImageTransfer &transfer)
    : m_port(port), m_console(console), m_state(state), m_transfer(transfer)
{}

namespace {
UpdateResult cancelled()
{
    UpdateResult none;
    none.outcome = Records::RunOutcome::Cancelled;
    return none;
}
} // namespace

UpdateResult UpdateSequence::UpdateModule(UpgradeQuestions &questions)
{
    if (m_running || m_port.run().isCancelled())
        return cancelled();
    m_running = true;
    m_console.verdict(Verdict::None);
    const QString chosen = questions.updateImage();
    m_running = false;
    if (chosen.isEmpty() || m_port.run().isCancelled())
        return m_result = cancelled();
    return update(UpdateImages::read(m_state.ZeroImagePath, m_state.BurnImagePath, chosen));
}

void UpdateSequence::setObserver(Records::RunObserver &observer)
{
    m_observer = &observer;
    // The log reaches the record as it is written, so a run that is killed keeps it.
    m_console.setObserver(observer);
}

UpdateResult UpdateSequence::update(const UpdateImages &images)
{
    if (m_running || m_port.run().isCancelled())
        return cancelled();
    m_running = true;
    m_result = {};
    m_console.busy(UpgradeConsole::Activity::Updating);
    reportStart(images);
    run(images);
    reportEnd();
    if (!m_port.run().isCancelled())
        m_console.busy(UpgradeConsole::Activity::Idle);
    m_running = false;
    return m_result;
}

UpdateResult UpdateSequence::notBegun(const UpdateImages &images, const QString &why)
{
    if (m_running || m_port.run().isCancelled())
        return cancelled();
    m_result = {};
    m_console.clear();
    reportStart(images);
    m_console.log(why + CrLf + NothingSent + CrLf);
    m_result.outcome = Records::RunOutcome::NoModule;
    m_result.error = why;
    m_result.log = m_console.text();
    m_result.recordError = m_observer->runEnded(Records::Outcome::NoModule, Verdict::None, why);
    m_result.recordId = m_observer->recordId();
    if (!m_result.recordError.isEmpty())
        m_console.message(UpgradeConsole::MessageKind::RecordNotStored,
                          Records::RecordsTexts::NotStored.arg(m_result.recordError));
    return m_result;
}

void UpdateSequence::reportStart(const UpdateImages &images)
{
    m_observer->runStarted(Records::Kind::Update,
                           {{QStringLiteral("blanking"), images.blanking.path},
                            {QStringLiteral("control"), images.control.path},
                            {QStringLiteral("image"), images.update.path}});
    m_observer->moduleFound(QStringLiteral("COM%1").arg(m_state.UsbPort),
                            Link::PortMap::deviceFor(m_state.UsbPort), QString());
}

void UpdateSequence::endedAs(Records::RunOutcome outcome, const QString &error)
{
    // The first reason stands: a device lost after a refused blanking stays a lost device
    // only when nothing said otherwise before.
    if (m_result.outcome != Records::RunOutcome::Complete)
        return;
    m_result.outcome = outcome;
    m_result.error = error;
}

void UpdateSequence::run(const UpdateImages &images)
{
    m_console.clear();
    m_lossReported = false;
    m_blankingChecks = 0;
    m_passShown = false;
    m_failShown = false;
    m_verified = false;

    if (const QString problem = images.problem(); !problem.isEmpty()) {
        endedAs(Records::RunOutcome::BadInput, problem);
        m_console.log(problem + CrLf + NothingSent + CrLf);
        showVerdict(Verdict::Fail);
        return;
    }
    if (OpenUsbPort()) {
        if (blankLoadAndVerify(images) == Ending::Reset) {
            ResetModule();
            m_result.finalResetSent = !m_port.connectionWasLost() && !m_port.run().isCancelled();
            interrupted(); // a reset that could not go out is reported like any loss
        }
        // The pass was true when it was shown; what came after it must be said as well.
        if (m_verified && m_lossReported)
            m_console.log(VerifiedButLost + CrLf);
    }
    m_port.setPortOpen(false);
}

bool UpdateSequence::OpenUsbPort()
{
    m_console.log(OpeningPort + CrLf);
    if (Link::OpenComPort(m_port, m_state.UsbPort))
        return !interrupted();
    QString reason = m_port.errorString();
    if (m_port.deviceName().isEmpty())
        reason += QStringLiteral(" (no device is set for it)");
    endedAs(Records::RunOutcome::NoModule, CannotOpenPort + reason);
    m_console.log(CannotOpenPort + reason + CrLf + NothingSent + CrLf);
    showVerdict(Verdict::Fail);
    return false;
}

UpdateSequence::Ending UpdateSequence::blankLoadAndVerify(const UpdateImages &images)
{
    EnterBootMode();
    if (interrupted())
        return Ending::Abandon;
    ResetModule();
    if (interrupted())
        return Ending::Abandon;

    m_transfer.LoadImageFile(images.blanking.file, BlankingLabel);
    if (interrupted())
        return Ending::Abandon;
    const qint64 blankingWords = m_transfer.lastWords();
    const bool blanked = blankingConfirmed();
    reportPhase(UpdatePhase::Blanking, blanked, m_blankingChecks, blankingWords);
    if (!blanked) {
        if (interrupted())
            return Ending::Abandon;
        // The unit has not been updated: the verdict says so (see reportEnd).
        m_result.error = QString(FailedToBlank).trimmed();
        return Ending::Reset;
    }
    m_result.blankingConfirmed = true;

    m_console.log(CrLf + EepromZeroed + CrLf);
    ResetModule();
    if (interrupted())
        return Ending::Abandon;

    m_transfer.LoadImageFile(images.control.file, ControlLabel);
    reportPhase(UpdatePhase::Control, !interrupted(), 0, m_transfer.lastWords());
    if (interrupted())
        return Ending::Abandon;
    m_transfer.LoadImageFile(images.update.file, UpdateLabel);
    const qint64 updateWords = m_transfer.lastWords();
    if (interrupted()) {
        reportPhase(UpdatePhase::Update, false, 0, updateWords);
        return Ending::Abandon;
    }
    m_state.UpdateImagePath = images.update.path;

    // The update's phase ends with the ready check: the boot loader has taken the image
    // only when it says "go".
    const bool ready = m_transfer.WaitForGo();
    reportPhase(UpdatePhase::Update, ready && !interrupted(), 1, updateWords);
    if (interrupted())
        return Ending::Abandon;
    if (!ready) {
        m_console.log(ProgramFailed + CrLf);
        ShowVerifyFailed();
        return Ending::Reset;
    }

    m_console.log(VerifyingEeprom + CrLf);
    const bool verified = m_transfer.VerifyImage(images.update.file);
    reportPhase(UpdatePhase::Verify, verified, 0, m_transfer.lastWords(),
                m_transfer.firstMismatch());
    if (interrupted())
        return Ending::Abandon;
    if (verified) {
        m_verified = true;
        ShowVerifyPassed();
        LeaveBootMode();
        if (interrupted())
            return Ending::Abandon;
    } else {
        m_console.log(VerifyFailedStars + CrLf);
        ShowVerifyFailed();
    }
    return Ending::Reset;
}

bool UpdateSequence::blankingConfirmed()
{
    for (int retries = 0;; ++retries) {
        Link::WaitSeconds(1, m_port.run());
        ++m_blankingChecks;
        if (m_transfer.WaitForGo())
            return true;
        if (interrupted())
            return false;
        if (retries >= MostBlankingRetries) {
            // No line end: the final reset's line runs on behind it.
            m_console.log(CrLf + FailedToBlank);
            return false;
        }
        m_console.log(BlankingRetry);
    }
}

void UpdateSequence::EnterBootMode()
{
    m_result.bootModeSent = true;
    sendBootModeFrame(SettingBootMode, Link::BootModeCommand());
}

void UpdateSequence::LeaveBootMode()
{
    sendBootModeFrame(LeavingBootMode, Link::NormalModeCommand());
}

void UpdateSequence::sendBootModeFrame(QLatin1String logLine, const QByteArray &frame)
{
    Link::WaitSeconds(0.05, m_port.run());
    m_console.log(logLine + CrLf);
    m_port.Output(frame);
    Link::WaitSeconds(0.05, m_port.run());
}

void UpdateSequence::ResetModule()
{
    m_console.log(ResetingModule + CrLf);
    Link::WaitSeconds(0.05, m_port.run());
    m_port.Output(Link::ResetCommand());
    // Two one-second pauses rather than one of two seconds: the reset step has always
    // paused twice, and each pause is the tool's own Pause1s.
    Link::WaitSeconds(1, m_port.run());
    Link::WaitSeconds(1, m_port.run());
}

void UpdateSequence::ShowVerifyPassed()
{
    m_console.log(CrLf + VerifyPassed + CrLf);
    showVerdict(Verdict::Pass);
}

void UpdateSequence::ShowVerifyFailed()
{
    m_console.log(CrLf + VerifyFailed + CrLf);
    showVerdict(Verdict::Fail);
}

void UpdateSequence::showVerdict(Records::Verdict verdict)
{
    (verdict == Verdict::Pass ? m_passShown : m_failShown) = true;
    m_console.verdict(verdict);
}

bool UpdateSequence::interrupted()
{
    if (m_port.run().isCancelled())
        return true;
    if (!m_port.connectionWasLost())
        return false;
    if (!m_lossReported) {
        m_lossReported = true;
        if (m_result.outcome == Records::RunOutcome::Complete ||
            m_result.outcome == Records::RunOutcome::NoModule) {
            m_result.outcome = Records::RunOutcome::DeviceLost;
            m_result.error = PortLost + m_port.errorString();
        }
        m_console.log(CrLf + PortLost + m_port.errorString() + CrLf);
        showVerdict(Verdict::Fail); // a run that lost its port never passes
    }
    return true;
}

void UpdateSequence::reportPhase(QLatin1String name, bool passed, int checks, qint64 words,
                                 const QString &firstFailingAddress)
{
    // A phase that the operator's Ctrl+C (or the window's closing) cut short did not fail
    // on the module: it is "not run", and no failure of the unit.
    const QString outcome = passed                       ? QStringLiteral("pass")
                            : m_port.run().isCancelled() ? QStringLiteral("not run")
                                                         : QStringLiteral("fail");
    const Records::Phase phase{name, outcome, checks, words, firstFailingAddress};
    m_result.phases.append(phase);
    m_console.phaseEnded(phase);
    m_observer->phaseEnded(phase);
}

void UpdateSequence::reportEnd()
{
    const QString &log = m_console.text();
    m_result.log = log;
    if (m_port.run().isCancelled()) {
        m_result.outcome = Records::RunOutcome::Cancelled;
        m_result.verdict = Verdict::None;
        m_observer->runEnded(Records::Outcome::Cancelled, Verdict::None, QString());
        m_result.recordId = m_observer->recordId();
        return;
    }
    // The verdict shown is the verdict: a later fail (a device lost after the pass)
    // outweighs the pass. A run that reached the module and showed neither (its blanking
    // never confirmed) has not updated the unit: that is a failure too. A run that never
    // reached the module (its port would not open, an image could not be used) has no
    // verdict on it, whatever the window showed the operator.
    m_result.verdict = !m_result.bootModeSent ? Verdict::None
                       : m_failShown          ? Verdict::Fail
                       : m_passShown          ? Verdict::Pass
                                              : Verdict::Fail;
    const QString why = m_observer->runEnded(Records::recordOutcome(m_result.outcome),
                                             m_result.verdict, m_result.error);
    m_result.recordId = m_observer->recordId();
    m_result.recordError = why;
    if (!why.isEmpty())
        m_console.message(UpgradeConsole::MessageKind::RecordNotStored,
                          Records::RecordsTexts::NotStored.arg(why));
}

} // namespace Ostrel
