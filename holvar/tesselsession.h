#pragma once

#include "holvar/argumentanswers.h"
#include "holvar/exitstatus.h"
#include "holvar/interruption.h"
#include "holvar/progressline.h"
#include "link/cancellation.h"
#include "tessel/core/registerutility.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Holvar {

// The register utility's session printed on a terminal, for run, test, dump, convert and
// diff. Its display's events are drawn as text: the result box's lines go, as they come,
// to standard output (or standard error, or only into the record), the message boxes'
// texts to standard error, the progress bar to a live line. The exit status and the JSON
// come from the session's typed results, never from those texts.
class TesselSession
{
public:
    enum class LogTo { Output, Error, RecordOnly };

    explicit TesselSession(LogTo logTo);

    Tessel::RegisterUtility &utility() { return m_utility; }
    // The command box as the session's events left it (a dump's script).
    QString script() const { return m_script; }
    // The message boxes shown, in order.
    QStringList messages() const { return m_messages; }
    // Takes the message boxes' texts in place of standard error.
    void takeMessagesWith(std::function<void(const QString &text)> handler)
    {
        m_messageHandler = std::move(handler);
    }
    // Says a message box's text on standard error, as the session says those it does not
    // hand to a handler (one taken with takeMessagesWith and passed on after all).
    void takeMessage(const QString &text);

    // Finds the module and opens its port as the main window's load does. NoModule, with
    // the window's words on standard error, when none answers or its port does not open.
    ExitStatus connect();
    // The port named with --port (empty: searched), for the JSON of a run that reached
    // no module.
    void setNamedPort(const QString &name) { m_namedPort = name; }
    // Why connect() found no module, as it said on standard error.
    QString connectError() const { return m_connectError; }

    // A message box shown while the interpreter runs names the file and the script line.
    // cfgFile: the lines are the script read from a .cfg file, not the file's own lines.
    void locateMessagesIn(const QString &file, bool cfgFile);

    // The exit status of an operation's typed result: NoModule for a port closed or lost,
    // BadInput for a refused line, ModuleFailed for a failed check, Interrupted for an
    // operation the run's end cut short, else Success.
    static ExitStatus statusFor(Records::RunOutcome outcome, Records::Verdict verdict);
    static ExitStatus statusFor(const Tessel::ScriptResult &result)
    {
        return statusFor(result.outcome, result.verdict);
    }
    // The status of the last operation as far as it went (convert, diff).
    ExitStatus outcome() const { return statusFor(m_utility.lastResult()); }

    // The run's station record could not be stored (said on standard error as it came).
    // The module's verdict stands; the exit status says the record is missing when the
    // module passed.
    bool recordNotStored() const { return m_recordNotStored; }
    void recordNotStored(const QString &why);
    ExitStatus exitStatus(ExitStatus moduleStatus) const
    {
        return withRecord(moduleStatus, !m_recordNotStored);
    }

    // Ends a line the logic left open, and takes the progress line off the screen.
    void finish();

    QStringList log() const { return m_lines; }
    // The JSON object of run and test: the verdict of the module's status, the exit status
    // with the station record's, the checks of the typed result.
    QJsonObject record(const QString &command, ExitStatus status,
                       const Tessel::ScriptResult &result = {}, const QString &recordId = {}) const;

    // Shows the progress bar as a live line (the dump's registers): steps of the whole
    // and, for a bar value, the steps done before it (the bar's own figures when not given:
    // the bar counts addresses, of which the dump skips some).
    void showProgress(const QString &phase, int charactersPerStep, qint64 steps = 0,
                      std::function<qint64(int value)> stepsBefore = {});

private:
    void drawSession();
    void takeResultText(const QString &text);
    void takeLine(const QString &line);

    // The run's end, which Ctrl+C brings; made before the logic that it is handed to.
    Link::Cancellation m_run;
    Interruption::Watch m_watch{m_run};
    ArgumentAnswers m_answers;
    Tessel::RegisterUtility m_utility;
    LogTo m_logTo;
    ProgressLine m_progress{1};
    QString m_progressPhase;
    double m_progressLimit = 0;
    bool m_progressVisible = false;
    std::function<void(const Tessel::Progress &)> m_showProgress;
    QString m_status;
    QString m_script;
    QStringList m_messages;
    std::function<void(const QString &text)> m_messageHandler;

    QString m_partial;
    QStringList m_lines;
    QString m_messageFile;
    bool m_cfgFile = false;

    bool m_recordNotStored = false;
    QString m_connectError;
    QString m_namedPort;
};

} // namespace Holvar
