#pragma once

#include "ostrel/core/updateimages.h"
#include "ostrel/core/updateresult.h"
#include "ostrel/core/upgradeconsole.h"
#include "records/runobserver.h"

#include <QString>

namespace Link {
class SerialPort;
}

namespace Ostrel {

class ImageTransfer;
class KeptLog;
struct ToolState;

// What the Update Module button does: the operator picks an update image; the tool puts
// the boot loader into download mode, blanks the EEPROM, loads the control image and the
// update image, reads the update image back and gives the pass or fail verdict. Every run
// that opened the port ends with a module reset and the port closed.
class UpdateSequence
{
public:
    UpdateSequence(Link::SerialPort &port, KeptLog &console, ToolState &state,
                   ImageTransfer &transfer);

    // The Update Module button: asks for the update image, reads the three images and
    // updates the module with them. A press while a run is in progress does nothing (its
    // result says cancelled); so does a press whose question was cancelled.
    UpdateResult UpdateModule(UpgradeQuestions &questions);
    // An update with its images already read (holvar reads them once for all its modules).
    // Images that cannot be used end the run before the port opens.
    UpdateResult update(const UpdateImages &images);
    // An update that does not begin: the port's probe found no module there, or the port is
    // held by another program. Nothing is sent; the run's account says why, with no verdict.
    UpdateResult notBegun(const UpdateImages &images, const QString &why);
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

    void run(const UpdateImages &images);
    // Tells the observer of the run's start, its images and its port.
    void reportStart(const UpdateImages &images);
    // Tells the observer how the run ended; says so when its account could not be kept.
    void reportEnd();
    void reportPhase(QLatin1String name, bool passed, int checks, qint64 words,
                     const QString &firstFailingAddress = {});
    bool OpenUsbPort();
    Ending blankLoadAndVerify(const UpdateImages &images);
    bool blankingConfirmed();
    void EnterBootMode();
    void ResetModule();
    void LeaveBootMode();
    // A boot-mode frame gets 0.05 s of quiet on each side.
    void sendBootModeFrame(QLatin1String logLine, const QByteArray &frame);
    void ShowVerifyPassed();
    void ShowVerifyFailed();
    // The verdict the operator sees from now on.
    void showVerdict(Records::Verdict verdict);
    // True once the run is ending or the port's device has gone; the latter is logged
    // once, with the fail verdict.
    bool interrupted();

    Link::SerialPort &m_port;
    KeptLog &m_console;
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
    // The run's outcome as it ended early, with the reason.
    void endedAs(Records::RunOutcome outcome, const QString &error);
};

} // namespace Ostrel
