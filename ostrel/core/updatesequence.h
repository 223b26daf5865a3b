#pragma once

#include "ostrel/core/updateresult.h"
#include "ostrel/core/upgradeconsole.h"
#include "records/runobserver.h"

#include <QString>

class ImageTransfer;
class SerialPort;
struct ToolState;

// What the Update Module button does: the operator picks an update image; the tool puts
// the boot loader into download mode, blanks the EEPROM, loads the control image and the
// update image, reads the update image back and shows the pass or fail picture. Every run
// that opened the port ends with a module reset and the port closed.
class UpdateSequence
{
public:
    UpdateSequence(SerialPort &port, UpgradeConsole &console, ToolState &state,
                   ImageTransfer &transfer);

    // A press while a run is in progress does nothing (its result says cancelled); so does
    // a press whose file dialog was cancelled.
    UpdateResult UpdateModule();
    // The last run's result.
    const UpdateResult &lastResult() const { return m_result; }

    // Who hears of each run's images, phases and end; nobody until set.
    void setObserver(Records::RunObserver &observer);

private:
    // How a run that opened the port ends.
    enum class Ending {
        Reset,   // with the final module reset
        Abandon, // the run is ending or the device went away: send nothing more
    };

    void run(const QString &chosenPath);
    // Tells the observer how the run ended; says so when its account could not be kept.
    void reportEnd();
    void reportPhase(QLatin1String name, bool passed, int checks, qint64 words,
                     const QString &firstFailingAddress = {});
    bool imagesUsable(const QString &chosenPath);
    bool OpenUsbPort();
    Ending blankLoadAndVerify(const QString &chosenPath);
    bool blankingConfirmed();
    void EnterBootMode();
    void ResetModule();
    void LeaveBootMode();
    // A boot-mode frame gets 0.05 s of quiet on each side.
    void sendBootModeFrame(QLatin1String logLine, const QByteArray &frame);
    void ShowVerifyPassed();
    void ShowVerifyFailed();
    // Shows the picture on a white background.
    void showPicture(UpgradeConsole::Picture picture);
    // True once the run is ending or the port's device has gone; the latter is logged
    // once, with the fail picture.
    bool interrupted();
    // The message box's log: the window shows the text, the observer hears it.
    void log(const QString &text);

    SerialPort &m_port;
    UpgradeConsole &m_console;
    ToolState &m_state;
    ImageTransfer &m_transfer;
    bool m_running = false;
    bool m_lossReported = false;
    Records::RunObserver *m_observer = &Records::RunObserver::none();
    // The run's course as its account tells it.
    int m_blankingChecks = 0;
    bool m_passShown = false;
    bool m_failShown = false;
    // The update image was read back and matched in this run.
    bool m_verified = false;
    UpdateResult m_result;
    QString m_imageProblem; // the log line of the image that could not be used
    // The run's outcome as it ended early, with the reason.
    void endedAs(RunOutcome outcome, const QString &error);
};
