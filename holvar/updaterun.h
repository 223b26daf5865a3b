#pragma once

#include "holvar/exitstatus.h"
#include "holvar/interruption.h"
#include "holvar/portchoice.h"
#include "link/cancellation.h"
#include "ostrel/core/updateimages.h"
#include "ostrel/core/updateresult.h"
#include "ostrel/core/upgradeconsole.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

namespace Holvar {

// One module's update in a thread of its own: its own event loop for the sequence's
// waits, its own serial port (made in that thread), its own stand-in for the window's
// events. The images are read once, before any run starts, and shared by all. A wait in
// one run never holds up another, and one run failing or losing its device leaves the
// others alone. The main thread reads the figures while it runs and the result after.
// The thread is a std::jthread, as the project's other threads: joined by wait() or at
// the latest when the run goes, so none outlives the command.
class UpdateRun
{
public:
    // serial: the unit serial its record carries (empty: none given).
    UpdateRun(const ChosenPort &port, const Ostrel::UpdateImages &images, const QString &serial);
    // Waits for the run's thread: a signal has ended its waits by then.
    ~UpdateRun();
    UpdateRun(const UpdateRun &) = delete;
    UpdateRun &operator=(const UpdateRun &) = delete;

    // Starts the run's thread.
    void start();
    // True once the run has ended; its results may then be read.
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }
    // Waits until the run's thread has ended.
    void wait();

    const ChosenPort &port() const { return m_port; }
    // One of several runs: its messages name its port. Before start().
    void setOneOfSeveral(bool several) { m_oneOfSeveral = several; }

    // Live figures, for the progress line.
    struct Progress
    {
        QString phase;
        qint64 done = 0;
        qint64 total = 0;
        int charactersPerWord = 0;
    };
    Progress progress() const;
    // Log lines completed since the last call.
    QStringList takeNewLines();

    // After the run.
    ExitStatus status() const { return m_status; }
    // The sequence's typed result.
    const Ostrel::UpdateResult &result() const { return m_result; }
    // The run's station record could not be stored (said on standard error as it came).
    bool recordNotStored() const { return m_recordNotStored; }
    QStringList log() const { return m_log; }
    double seconds() const { return m_seconds; }
    qint64 wordsLoaded() const { return m_wordsLoaded; }
    qint64 wordsVerified() const { return m_wordsVerified; }

    // A run that Ctrl+C ended after it reached the module, whose boot loader may still
    // be active: the reset the sequence ends with, where the port still opens. Called
    // from the calling thread once the run's thread has ended. True when a reset went
    // out: the module then needs ResetSeconds before it hears anything.
    bool finalReset();
    static constexpr double ResetSeconds = 2.0;

private:
    void run();
    void addLine(const QString &line);
    void progressed(const Ostrel::UpgradeConsole::Progress &progress);
    static ExitStatus statusFor(const Ostrel::UpdateResult &result);

    ChosenPort m_port;
    // This module's end alone: Ctrl+C cancels every run, nothing else touches another's.
    Link::Cancellation m_run;
    Interruption::Watch m_watch{m_run};
    const Ostrel::UpdateImages m_images;
    QString m_serial;

    mutable QMutex m_lock;
    Progress m_progress;
    QStringList m_newLines;
    qint64 m_loadedBefore = 0; // words of the images loaded before the current one

    ExitStatus m_status = ExitStatus::ModuleFailed;
    Ostrel::UpdateResult m_result;
    QStringList m_log;
    double m_seconds = 0;
    qint64 m_wordsLoaded = 0;
    qint64 m_wordsVerified = 0;
    bool m_recordNotStored = false;
    bool m_oneOfSeveral = false;
    std::atomic<bool> m_finished{false};
    std::jthread m_thread; // last: joined before the rest goes
};

} // namespace Holvar
