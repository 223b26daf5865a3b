#pragma once

#include "cancellation.h"
#include "exitstatus.h"
#include "headlessworkbench.h"
#include "interruption.h"
#include "progressline.h"
#include "registerutility.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One validation line of the result box, taken apart for the JSON record.
struct Validation
{
    QString controller;
    QString specialFunction;
    QString address;
    QString expected;
    QString read;
    bool passed = false;
};

// The register utility's logic behind a headless main window, for run, test and dump.
// The result box's lines go, as they come, to standard output (or standard error, or
// only into the record), the message boxes' texts to standard error; the session notes
// what the lines and messages say about the run for its exit status.
class TesselSession
{
public:
    enum class LogTo { Output, Error, RecordOnly };

    explicit TesselSession(LogTo logTo);

    HeadlessWorkbench &bench() { return m_bench; }
    RegisterUtility &utility() { return m_utility; }

    // Finds the module and opens its port as the main window's load does. NoModule, with
    // the window's words on standard error, when none answers or its port does not open.
    ExitStatus connect();
    // Why connect() found no module, as it said on standard error.
    QString connectError() const { return m_connectError; }

    // A message box shown while the interpreter runs names the file and the script line.
    // cfgFile: the lines are the script read from a .cfg file, not the file's own lines.
    void locateMessagesIn(const QString &file, bool cfgFile);

    // What the run showed: NoModule for a port closed or lost, BadInput for a rejected
    // line, ModuleFailed for a failed validation or a missing reply, else Success.
    ExitStatus outcome() const;

    // The core said that the run's station record could not be stored (on standard error,
    // as it came). The module's verdict stands; the exit status says the record is missing.
    bool recordNotStored() const { return m_recordNotStored; }
    ExitStatus exitStatus(ExitStatus moduleStatus) const
    {
        return withRecord(moduleStatus, !m_recordNotStored);
    }

    // Ends a line the logic left open, and takes the progress line off the screen.
    void finish();

    QStringList log() const { return m_lines; }
    QList<Validation> validations() const { return m_validations; }
    // The JSON object of run and test: the verdict of the module's status, the exit status
    // with the station record's.
    QJsonObject record(const QString &command, ExitStatus status) const;

    // Shows the progress bar as a live line (the dump's registers): steps of the whole
    // and, for a bar value, the steps done before it (the bar's own figures when not given:
    // the bar counts addresses, of which the dump skips some).
    void showProgress(const QString &phase, int charactersPerStep, qint64 steps = 0,
                      std::function<qint64(int value)> stepsBefore = {});

private:
    void takeResultText(const QString &text);
    void takeLine(const QString &line);
    void takeMessage(const QString &text);

    // The run's end, which Ctrl+C brings; made before the logic that it is handed to.
    Cancellation m_run;
    Interruption::Watch m_watch{m_run};
    HeadlessWorkbench m_bench;
    RegisterUtility m_utility;
    LogTo m_logTo;
    ProgressLine m_progress{1};
    QString m_progressPhase;
    double m_progressLimit = 0;

    QString m_partial;
    QStringList m_lines;
    QList<Validation> m_validations;
    QString m_messageFile;
    bool m_cfgFile = false;

    bool m_unreachable = false;
    bool m_rejected = false;
    bool m_moduleFailed = false;
    bool m_recordNotStored = false;
    QString m_connectError;
};
