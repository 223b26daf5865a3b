#pragma once

#include "records/recorder.h"
#include "records/recordwriter.h"
#include "records/runobserver.h"

#include <functional>
#include <memory>

namespace Records {

// Keeps one station record for each run a tool's core tells of: a test, a script run or an
// update, each as it goes (the record of a run that dies keeps what was told up to then).
// The station's records file gets its writer at the first run, which keeps it open for the
// runs that follow; the run itself never waits for the disk until its end. Recorders of the
// same file in one process (a rack update's modules) share one writer.
class RunRecorder : public RunObserver
{
public:
    RunRecorder(const QString &tool, const QString &toolVersion);
    // The run in progress goes before the writer, which writes what is queued, then stops.
    ~RunRecorder() override;

    // Called after each record that was stored (a window wakes its uploader with it).
    void setStoredHandler(std::function<void()> handler) { m_stored = std::move(handler); }
    // Runs driven by a front end other than the tool's window: its name is added to the
    // tool version of the records from now on, "1.4 (holvar)", so that they can be told
    // apart from the window's.
    void setFrontEnd(const QString &name) { m_frontEnd = name; }
    // The unit serial the operator gave, carried by the records that start from now on
    // (empty: none given). The window gives none.
    void setSerial(const QString &serial) { m_serial = serial; }

    void runStarted(Kind kind, const QList<InputPath> &inputs) override;
    void runStartedWithInputs(Kind kind, const QList<InputFile> &inputs) override;
    void moduleFound(const QString &port, const QString &device,
                     const QString &identification) override;
    void skuRead(const QString &sku) override;
    void checked(const Check &check) override;
    void phaseEnded(const Phase &phase) override;
    void logWritten(const QString &text) override;
    QString runEnded(Outcome outcome, Verdict verdict, const QString &error) override;
    QString recordId() const override { return m_recordId; }

private:
    void start(Kind kind, const QList<InputFile> &inputs, const QList<InputPath> &paths);

    QString m_tool;
    QString m_toolVersion;
    QString m_frontEnd;
    QString m_serial;
    QString m_recordId;
    std::shared_ptr<RecordWriter> m_writer;
    std::unique_ptr<Recorder> m_recorder; // the run in progress
    ModuleInfo m_module;
    std::function<void()> m_stored;
};

} // namespace Records
