#include "ostrel/core/updatesequence.h"

#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "ostrel/core/imagefile.h"
#include "ostrel/core/imagetransfer.h"
#include "ostrel/core/ostreltexts.h"
#include "link/portmap.h"
#include "records/recordstexts.h"
#include "link/serialport.h"
#include "ostrel/core/toolstate.h"
#include "ostrel/core/upgradeconsole.h"
#include "link/wait.h"

using namespace OstrelText;
using Picture = UpgradeConsole::Picture;

namespace {
// A blanking check that fails for the seventh time ends the run.
constexpr int MostBlankingRetries = 6;
} // namespace

UpdateSequence::UpdateSequence(SerialPort &port, UpgradeConsole &console, ToolState &state,
                               ImageTransfer &transfer)
    : m_port(port), m_console(console), m_state(state), m_transfer(transfer)
{}

void UpdateSequence::setObserver(Records::RunObserver &observer)
{
    m_observer = &observer;
    m_transfer.setObserver(observer);
}

UpdateResult UpdateSequence::UpdateModule()
{
    if (m_running || m_port.run().isCancelled()) {
        UpdateResult none;
        none.outcome = RunOutcome::Cancelled;
        return none;
    }
    m_running = true;
    m_result = {};
    m_console.setPictureVisible(Picture::Pass, false);
    m_console.setPictureVisible(Picture::Fail, false);
    const QString chosen = m_console.askOpenFileName(ImageFilter, ImageFilterIndex);
    if (!chosen.isEmpty() && !m_port.run().isCancelled()) {
        m_console.setUpdateButtonEnabled(false);
        m_observer->runStarted(Records::Kind::Update,
                               {{QStringLiteral("blanking"), m_state.ZeroImagePath},
                                {QStringLiteral("control"), m_state.BurnImagePath},
                                {QStringLiteral("image"), chosen}});
        m_observer->moduleFound(QStringLiteral("COM%1").arg(m_state.UsbPort),
                                PortMap::deviceFor(m_state.UsbPort), QString());
        run(chosen);
        reportEnd();
        if (!m_port.run().isCancelled())
            m_console.setUpdateButtonEnabled(true);
    } else {
        m_result.outcome = RunOutcome::Cancelled;
    }
    m_running = false;
    return m_result;
}

void UpdateSequence::endedAs(RunOutcome outcome, const QString &error)
{
    // The first reason stands: a device lost after a refused blanking stays a lost device
    // only when nothing said otherwise before.
    if (m_result.outcome != RunOutcome::Complete)
        return;
    m_result.outcome = outcome;
    m_result.error = error;
}

void UpdateSequence::run(const QString &chosenPath)
{
    m_console.setMessageText(QString());
    m_console.setMessageAlignment(UpgradeConsole::Alignment::Right);
    m_lossReported = false;
    m_blankingChecks = 0;
    m_passShown = false;
    m_failShown = false;
    m_verified = false;

    if (!imagesUsable(chosenPath)) {
        endedAs(RunOutcome::BadInput, m_imageProblem);
        log(NothingSent + CrLf);
        showPicture(Picture::Fail);
        return;
    }
    if (OpenUsbPort()) {
        if (blankLoadAndVerify(chosenPath) == Ending::Reset) {
            ResetModule();
            m_result.finalResetSent = !m_port.connectionWasLost() && !m_port.run().isCancelled();
            interrupted(); // a reset that could not go out is reported like any loss
        }
        // The pass was true when it was shown; what came after it must be said as well.
        if (m_verified && m_lossReported)
            log(VerifiedButLost + CrLf);
    }
    m_port.setPortOpen(false);
}

bool UpdateSequence::imagesUsable(const QString &chosenPath)
{
    // The update image is read back too, so it is held to the stricter reading.
    const struct
    {
        QLatin1String label;
        QString path;
        ImageFile::Use use;
    } images[] = {{BlankingLabel, m_state.ZeroImagePath, ImageFile::Use::Streamed},
                  {ControlLabel, m_state.BurnImagePath, ImageFile::Use::Streamed},
                  {UpdateLabel, chosenPath, ImageFile::Use::Verified}};
    for (const auto &image : images) {
        const ImageFile file = ImageFile::read(image.path, image.use);
        if (!file.isUsable()) {
            m_imageProblem =
                ImageTransfer::unusableImageLine(image.label, image.path, file.problem());
            log(m_imageProblem + CrLf);
            return false;
        }
    }
    return true;
}

bool UpdateSequence::OpenUsbPort()
{
    log(OpeningPort + CrLf);
    m_console.repaintMessage();
    if (OpenComPort(m_port, m_state.UsbPort))
        return !interrupted();
    QString reason = m_port.errorString();
    if (m_port.deviceName().isEmpty())
        reason += QStringLiteral(" (no device is set for it)");
    endedAs(RunOutcome::NoModule, CannotOpenPort + reason);
    log(CannotOpenPort + reason + CrLf + NothingSent + CrLf);
    showPicture(Picture::Fail);
    return false;
}

UpdateSequence::Ending UpdateSequence::blankLoadAndVerify(const QString &chosenPath)
{
    EnterBootMode();
    if (interrupted())
        return Ending::Abandon;
    ResetModule();
    if (interrupted())
        return Ending::Abandon;

    m_console.transferStarted(UpgradeConsole::Transfer::Loading, BlankingLabel);
    const bool blankingLoaded = m_transfer.LoadImageFile(m_state.ZeroImagePath, BlankingLabel);
    if (interrupted())
        return Ending::Abandon;
    const qint64 blankingWords = m_transfer.lastWords();
    if (!blankingLoaded) {
        reportPhase(QLatin1String("blanking"), false, 0, blankingWords);
        ShowVerifyFailed();
        return Ending::Reset;
    }
    const bool blanked = blankingConfirmed();
    reportPhase(QLatin1String("blanking"), blanked, m_blankingChecks, blankingWords);
    if (!blanked) {
        if (interrupted())
            return Ending::Abandon;
        // The unit has not been updated: the verdict says so (see reportEnd).
        m_result.error = QString(FailedToBlank).trimmed();
        return Ending::Reset;
    }
    m_result.blankingConfirmed = true;

    log(CrLf + EepromZeroed + CrLf);
    ResetModule();
    if (interrupted())
        return Ending::Abandon;

    qint64 loadedWords = 0;
    m_console.transferStarted(UpgradeConsole::Transfer::Loading, ControlLabel);
    bool loaded = m_transfer.LoadImageFile(m_state.BurnImagePath, ControlLabel);
    loadedWords += m_transfer.lastWords();
    if (loaded && !interrupted()) {
        m_console.transferStarted(UpgradeConsole::Transfer::Loading, UpdateLabel);
        loaded = m_transfer.LoadImageFile(chosenPath, UpdateLabel);
        loadedWords += m_transfer.lastWords();
    }
    reportPhase(QLatin1String("load"), loaded && !interrupted(), 0, loadedWords);
    if (interrupted())
        return Ending::Abandon;
    if (!loaded) {
        ShowVerifyFailed();
        return Ending::Reset;
    }
    m_state.UpdateImagePath = chosenPath;

    const bool ready = m_transfer.WaitForGo();
    reportPhase(QLatin1String("ready check"), ready, 1, 0);
    if (interrupted())
        return Ending::Abandon;
    if (!ready) {
        log(ProgramFailed + CrLf);
        ShowVerifyFailed();
        return Ending::Reset;
    }

    log(VerifyingEeprom + CrLf);
    m_console.repaintMessage();
    m_console.transferStarted(UpgradeConsole::Transfer::Verifying, UpdateLabel);
    const bool verified = m_transfer.VerifyImage();
    reportPhase(QLatin1String("verify"), verified, 0, m_transfer.lastWords(),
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
        log(VerifyFailedStars + CrLf);
        ShowVerifyFailed();
    }
    return Ending::Reset;
}

bool UpdateSequence::blankingConfirmed()
{
    for (int retries = 0;; ++retries) {
        WaitSeconds(1, m_port.run());
        ++m_blankingChecks;
        if (m_transfer.WaitForGo())
            return true;
        if (interrupted())
            return false;
        if (retries >= MostBlankingRetries) {
            // No line end: the final reset's line runs on behind it.
            log(CrLf + FailedToBlank);
            return false;
        }
        log(BlankingRetry);
    }
}

void UpdateSequence::EnterBootMode()
{
    m_result.bootModeSent = true;
    sendBootModeFrame(SettingBootMode, BootModeCommand());
}

void UpdateSequence::LeaveBootMode()
{
    sendBootModeFrame(LeavingBootMode, NormalModeCommand());
}

void UpdateSequence::sendBootModeFrame(QLatin1String logLine, const QByteArray &frame)
{
    WaitSeconds(0.05, m_port.run());
    log(logLine + CrLf);
    m_console.repaintMessage();
    m_port.Output(frame);
    WaitSeconds(0.05, m_port.run());
}

void UpdateSequence::ResetModule()
{
    log(ResetingModule + CrLf);
    m_console.repaintMessage();
    WaitSeconds(0.05, m_port.run());
    m_port.Output(ResetCommand());
    // Two one-second pauses rather than one of two seconds: the reset step has always
    // paused twice, and each pause is the tool's own Pause1s.
    WaitSeconds(1, m_port.run());
    WaitSeconds(1, m_port.run());
}

void UpdateSequence::ShowVerifyPassed()
{
    log(CrLf + VerifyPassed + CrLf);
    showPicture(Picture::Pass);
}

void UpdateSequence::ShowVerifyFailed()
{
    log(CrLf + VerifyFailed + CrLf);
    showPicture(Picture::Fail);
}

void UpdateSequence::showPicture(UpgradeConsole::Picture picture)
{
    (picture == Picture::Pass ? m_passShown : m_failShown) = true;
    m_console.setPictureVisible(picture, true);
    m_console.setPictureBackground(picture, 255, 255, 255);
}

bool UpdateSequence::interrupted()
{
    if (m_port.run().isCancelled())
        return true;
    if (!m_port.connectionWasLost())
        return false;
    if (!m_lossReported) {
        m_lossReported = true;
        if (m_result.outcome == RunOutcome::Complete || m_result.outcome == RunOutcome::NoModule) {
            m_result.outcome = RunOutcome::DeviceLost;
            m_result.error = PortLost + m_port.errorString();
        }
        log(CrLf + PortLost + m_port.errorString() + CrLf);
        m_console.setPictureVisible(Picture::Pass, false); // a run that lost its port never passes
        showPicture(Picture::Fail);
    }
    return true;
}

void UpdateSequence::log(const QString &text)
{
    m_console.appendMessageText(text);
    m_observer->logWritten(text);
}

void UpdateSequence::reportPhase(QLatin1String name, bool passed, int checks, qint64 words,
                                 const QString &firstFailingAddress)
{
    const Records::Phase phase{name, passed ? QStringLiteral("pass") : QStringLiteral("fail"),
                               checks, words, firstFailingAddress};
    m_result.phases.append(phase);
    m_observer->phaseEnded(phase);
}

void UpdateSequence::reportEnd()
{
    using Records::Verdict;
    if (m_port.run().isCancelled()) {
        m_result.outcome = RunOutcome::Cancelled;
        m_result.verdict = Verdict::None;
        m_observer->runEnded(Records::Outcome::Aborted, Verdict::None, QString());
        m_result.recordId = m_observer->recordId();
        return;
    }
    // The pictures are the verdict: a later fail picture (a device lost after the pass)
    // outweighs the pass. A run that reached the module and showed neither (its blanking
    // never confirmed) has not updated the unit: that is a failure too.
    m_result.verdict = m_failShown             ? Verdict::Fail
                       : m_passShown           ? Verdict::Pass
                       : m_result.bootModeSent ? Verdict::Fail
                                               : Verdict::None;
    // An image refused before the port opened is a run that never went through.
    const Records::Outcome outcome = m_result.outcome == RunOutcome::BadInput
                                         ? Records::Outcome::Error
                                         : recordOutcome(m_result.outcome);
    const QString why = m_observer->runEnded(outcome, m_result.verdict, m_result.error);
    m_result.recordId = m_observer->recordId();
    m_result.recordError = why;
    if (!why.isEmpty())
        m_console.showMessage(RecordsTexts::NotStored.arg(why));
}
