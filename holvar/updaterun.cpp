#include "holvar/updaterun.h"

#include "holvar/headlessconsole.h"
#include "holvar/holvartexts.h"
#include "holvar/interruption.h"
#include "holvar/portprobe.h"
#include "holvar/portreason.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "ostrel/core/mainsub.h"
#include "ostrel/core/ostreltexts.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace Holvar {

namespace {
// On the line: a load word is "*y" and three bytes; a read-back is six out, three back.
constexpr int LoadCharactersPerWord = 5;
constexpr int VerifyCharactersPerWord = 9;
// Time for the module to take a frame after its last character arrived.
constexpr double SettleSeconds = 0.05;

} // namespace

UpdateRun::UpdateRun(const ChosenPort &port, const Ostrel::UpdateImages &images,
                     const QString &serial)
    : m_port(port), m_images(images), m_serial(serial)
{}

UpdateRun::~UpdateRun()
{
    wait();
}

void UpdateRun::start()
{
    m_thread = std::jthread([this] { run(); });
}

void UpdateRun::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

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

void UpdateRun::progressed(const Ostrel::UpgradeConsole::Progress &progress)
{
    const QMutexLocker lock(&m_lock);
    const bool loading = progress.transfer == Ostrel::UpgradeConsole::Transfer::Loading;
    if (progress.done == 0) { // a transfer begins
        if (loading)
            m_loadedBefore = m_wordsLoaded;
        m_progress = {loading ? progress.label.toLower() : QStringLiteral("verify"), 0, 0,
                      loading ? LoadCharactersPerWord : VerifyCharactersPerWord};
    }
    m_progress.done = progress.done;
    m_progress.total = progress.total;
    if (loading)
        m_wordsLoaded = m_loadedBefore + progress.done;
    else
        m_wordsVerified = progress.done;
}

void UpdateRun::run()
{
    // A thread that Qt did not start gets its event dispatcher, which the port's notifiers
    // and every wait of the run (the probe after it too) need, once an event loop is made
    // in it. The dispatcher stays until the thread ends.
    {
        const QEventLoop events;
    }
    QElapsedTimer clock;
    clock.start();
    {
        HeadlessConsole console;
        if (m_oneOfSeveral)
            console.setMessageLabel(m_port.label());
        console.onLine = [this](const QString &line) { addLine(line); };
        console.onProgress = [this](const Ostrel::UpgradeConsole::Progress &progress) {
            progressed(progress);
        };

        // The code module, with the state its start-up would have set: the port found
        // (or named) and the two fixed images from the images folder.
        Ostrel::MainSub mainSub(console, m_run);
        mainSub.setUnitSerial(m_serial);
        mainSub.setFrontEnd(QStringLiteral("holvar"));
        Ostrel::ToolState &state = mainSub.state();
        state.UsbPort = qint16(m_port.com);
        state.ZeroImagePath = m_images.blanking.path;
        state.BurnImagePath = m_images.control.path;
        // The module is asked first, as the upgrade tool's start-up asks it: a port where
        // nothing answers ends here, in a second, instead of after seven blanking checks;
        // a port another program holds (another holvar updating it) is left to it, with no
        // record of a run that never touched the module.
        const PortProbe probe = PortProbe::look(m_port.com, true, m_run);
        if (probe.answered) {
            m_result = mainSub.updateSequence().update(m_images);
        } else if (probe.state == PortProbe::State::Held && !m_run.isCancelled()) {
            m_result.outcome = Records::RunOutcome::NoModule;
            m_result.error =
                QString(HolvarText::NotUpdated)
                    .arg(m_port.label(), m_port.device, PortReason::whyNoModule(probe));
            addLine(m_result.error);
            addLine(Ostrel::OstrelText::NothingSent);
        } else {
            m_result = mainSub.updateSequence().notBegun(
                m_images, QString(HolvarText::NotUpdated)
                              .arg(m_port.label(), m_port.device, PortReason::whyNoModule(probe)));
        }
        console.flush();
        m_recordNotStored = !m_result.recordError.isEmpty();
    }
    m_status = Interruption::requested() && m_result.outcome != Records::RunOutcome::DeviceLost
                   ? ExitStatus::Interrupted
                   : statusFor(m_result);
    m_seconds = clock.nsecsElapsed() / 1e9;
    m_finished.store(true, std::memory_order_release);
}

ExitStatus UpdateRun::statusFor(const Ostrel::UpdateResult &result)
{
    switch (result.outcome) {
    case Records::RunOutcome::NoModule:
    case Records::RunOutcome::DeviceLost:
        return ExitStatus::NoModule;
    case Records::RunOutcome::Cancelled:
        return ExitStatus::Interrupted;
    case Records::RunOutcome::BadInput:
        return ExitStatus::BadInput;
    case Records::RunOutcome::Complete:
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
    const Link::Cancellation ending;
    Link::SerialPort port(ending);
    port.setCommPort(m_port.com);
    port.setSettings(QString::fromLatin1(Link::WorkSettings));
    if (!port.setPortOpen(true))
        return false;
    addLine(Ostrel::OstrelText::ResetingModule);
    const bool written = port.Output(Link::ResetCommand());
    // Closing gives the device its old line settings back: first let the frame leave the
    // line and the module take it.
    port.drain();
    m_result.finalResetSent = written && !port.connectionWasLost();
    Link::WaitSeconds(SettleSeconds, ending);
    port.setPortOpen(false);
    return true;
}

} // namespace Holvar
