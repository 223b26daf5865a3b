#include "updatesequence.h"

#include "cancellation.h"
#include "discovery.h"
#include "frames.h"
#include "imagefile.h"
#include "imagetransfer.h"
#include "ostreltexts.h"
#include "serialport.h"
#include "toolstate.h"
#include "upgradeconsole.h"
#include "wait.h"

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

void UpdateSequence::UpdateModule()
{
    if (m_running || m_port.run().isCancelled())
        return;
    m_running = true;
    m_console.setPictureVisible(Picture::Pass, false);
    m_console.setPictureVisible(Picture::Fail, false);
    const QString chosen = m_console.askOpenFileName(ImageFilter, ImageFilterIndex);
    if (!chosen.isEmpty() && !m_port.run().isCancelled()) {
        m_console.setUpdateButtonEnabled(false);
        run(chosen);
        if (!m_port.run().isCancelled())
            m_console.setUpdateButtonEnabled(true);
    }
    m_running = false;
}

void UpdateSequence::run(const QString &chosenPath)
{
    m_console.setMessageText(QString());
    m_console.setMessageAlignment(UpgradeConsole::Alignment::Right);
    m_lossReported = false;
    m_verified = false;

    if (!imagesUsable(chosenPath)) {
        m_console.appendMessageText(NothingSent + CrLf);
        showPicture(Picture::Fail);
        return;
    }
    if (OpenUsbPort()) {
        if (blankLoadAndVerify(chosenPath) == Ending::Reset) {
            ResetModule();
            interrupted(); // a reset that could not go out is reported like any loss
        }
        // The pass was true when it was shown; what came after it must be said as well.
        if (m_verified && m_lossReported)
            m_console.appendMessageText(VerifiedButLost + CrLf);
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
            m_console.appendMessageText(
                ImageTransfer::unusableImageLine(image.label, image.path, file.problem()) + CrLf);
            return false;
        }
    }
    return true;
}

bool UpdateSequence::OpenUsbPort()
{
    m_console.appendMessageText(OpeningPort + CrLf);
    m_console.repaintMessage();
    if (OpenComPort(m_port, m_state.UsbPort))
        return !interrupted();
    QString reason = m_port.errorString();
    if (m_port.deviceName().isEmpty())
        reason += QStringLiteral(" (no device is set for it)");
    m_console.appendMessageText(CannotOpenPort + reason + CrLf + NothingSent + CrLf);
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

    const bool blankingLoaded = m_transfer.LoadImageFile(m_state.ZeroImagePath, BlankingLabel);
    if (interrupted())
        return Ending::Abandon;
    if (!blankingLoaded) {
        ShowVerifyFailed();
        return Ending::Reset;
    }
    if (!blankingConfirmed())
        return interrupted() ? Ending::Abandon : Ending::Reset;

    m_console.appendMessageText(CrLf + EepromZeroed + CrLf);
    ResetModule();
    if (interrupted())
        return Ending::Abandon;

    const bool loaded = m_transfer.LoadImageFile(m_state.BurnImagePath, ControlLabel) &&
                        !interrupted() && m_transfer.LoadImageFile(chosenPath, UpdateLabel);
    if (interrupted())
        return Ending::Abandon;
    if (!loaded) {
        ShowVerifyFailed();
        return Ending::Reset;
    }
    m_state.UpdateImagePath = chosenPath;

    const bool ready = m_transfer.WaitForGo();
    if (interrupted())
        return Ending::Abandon;
    if (!ready) {
        m_console.appendMessageText(ProgramFailed + CrLf);
        ShowVerifyFailed();
        return Ending::Reset;
    }

    m_console.appendMessageText(VerifyingEeprom + CrLf);
    m_console.repaintMessage();
    const bool verified = m_transfer.VerifyImage();
    if (interrupted())
        return Ending::Abandon;
    if (verified) {
        m_verified = true;
        ShowVerifyPassed();
        LeaveBootMode();
        if (interrupted())
            return Ending::Abandon;
    } else {
        m_console.appendMessageText(VerifyFailedStars + CrLf);
        ShowVerifyFailed();
    }
    return Ending::Reset;
}

bool UpdateSequence::blankingConfirmed()
{
    for (int retries = 0;; ++retries) {
        WaitSeconds(1, m_port.run());
        if (m_transfer.WaitForGo())
            return true;
        if (interrupted())
            return false;
        if (retries >= MostBlankingRetries) {
            // No line end: the final reset's line runs on behind it.
            m_console.appendMessageText(CrLf + FailedToBlank);
            return false;
        }
        m_console.appendMessageText(BlankingRetry);
    }
}

void UpdateSequence::EnterBootMode()
{
    sendBootModeFrame(SettingBootMode, BootModeCommand());
}

void UpdateSequence::LeaveBootMode()
{
    sendBootModeFrame(LeavingBootMode, NormalModeCommand());
}

void UpdateSequence::sendBootModeFrame(QLatin1String logLine, const QByteArray &frame)
{
    WaitSeconds(0.05, m_port.run());
    m_console.appendMessageText(logLine + CrLf);
    m_console.repaintMessage();
    m_port.Output(frame);
    WaitSeconds(0.05, m_port.run());
}

void UpdateSequence::ResetModule()
{
    m_console.appendMessageText(ResetingModule + CrLf);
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
    m_console.appendMessageText(CrLf + VerifyPassed + CrLf);
    showPicture(Picture::Pass);
}

void UpdateSequence::ShowVerifyFailed()
{
    m_console.appendMessageText(CrLf + VerifyFailed + CrLf);
    showPicture(Picture::Fail);
}

void UpdateSequence::showPicture(UpgradeConsole::Picture picture)
{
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
        m_console.appendMessageText(CrLf + PortLost + m_port.errorString() + CrLf);
        m_console.setPictureVisible(Picture::Pass, false); // a run that lost its port never passes
        showPicture(Picture::Fail);
    }
    return true;
}
