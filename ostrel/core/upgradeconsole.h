#pragma once

#include "records/record.h"

#include <QString>

namespace Ostrel {

// What the upgrade tool's logic tells whoever shows it: typed events, drawn by the window
// (Form1), printed by holvar, kept by tests. Nothing here is read back: the logic keeps its
// own state and its own log, and says what happened; each front end decides how to show it.
// Every event but the log may be left alone by a front end that has nothing to show for it.
class UpgradeConsole
{
public:
    virtual ~UpgradeConsole() = default;

    // What the tool is busy with, which decides what the operator may start.
    enum class Activity {
        StartingUp, // the window loads and the port is being found or chosen
        Idle,       // a port is known and no update runs: Update Module may be pressed
        Updating,   // an update runs; its log starts anew, right-aligned
    };
    virtual void busy(Activity activity) { Q_UNUSED(activity) }

    // Text the log grows by, line ends included: "\r\n" ends a line, and a text without one
    // leaves its line open for the next (the blanking checks' dashes, the blanking failure
    // that the final reset's line runs on behind).
    virtual void log(const QString &text) = 0;

    // How far an image transfer has come: words handed to the port while loading, or read
    // back and compared while verifying, of the image's total. done is 0 when it begins,
    // before its log line; the image is named by its label ("Blanking", "Control", "Update").
    enum class Transfer { Loading, Verifying };
    struct Progress
    {
        Transfer transfer = Transfer::Loading;
        QString label;
        qint64 done = 0;
        qint64 total = 0;
    };
    virtual void progress(const Progress &progress) { Q_UNUSED(progress) }

    // A phase of the update ended (blanking, control, update, verify). A verify that ends
    // with a first failing address found a mismatch.
    virtual void phaseEnded(const Records::Phase &phase) { Q_UNUSED(phase) }

    // The verdict as the operator is to see it from now on: Pass, Fail, or None while no
    // run has reached one (a press of Update Module takes the last run's away). A device
    // lost after a pass turns a Pass into a Fail.
    virtual void verdict(Records::Verdict verdict) { Q_UNUSED(verdict) }

    // The module's port as start-up found it (1 to 8), or 0 when no module answered and the
    // operator is to choose it.
    virtual void portFound(int com) { Q_UNUSED(com) }

    // A message for the operator apart from the log, after a run.
    enum class MessageKind {
        RecordNotStored, // the run's station record could not be stored: the text says why
    };
    virtual void message(MessageKind kind, const QString &text)
    {
        Q_UNUSED(kind)
        Q_UNUSED(text)
    }
};

// The one question the upgrade tool asks: which update image to load. The window shows
// its file dialog; tests answer from a script. holvar asks nothing: it hands the update
// its images read from the names on its command line.
class UpgradeQuestions
{
public:
    virtual ~UpgradeQuestions() = default;

    // The chosen path, or an empty text when the operator cancelled.
    virtual QString updateImage() = 0;
};

} // namespace Ostrel
