#pragma once

#include "tessel/core/loadobserver.h"
#include "records/recorder.h"
#include "records/recordwriter.h"

#include <functional>
#include <memory>

// Keeps one station record of kind test for each manufacturing test load, and one of kind
// run for each script the command line runs. The station's records file gets its writer
// thread at the first of them, which keeps it open for those that follow; the run itself
// never waits for the disk.
class LoadRecorder : public LoadObserver
{
public:
    LoadRecorder(const QString &tool, const QString &toolVersion);
    ~LoadRecorder() override;

    // Called after each record that was stored (a window wakes its uploader with it).
    void setStoredHandler(std::function<void()> handler) { m_stored = std::move(handler); }

    void loadStarted(const QString &configPath) override;
    void moduleFound(int comPort, const QString &device, const QString &identification) override;
    void skuRead(const QString &sku) override;
    void registerChecked(const Records::Check &check) override;
    QString loadEnded(Records::Outcome outcome, Records::Verdict verdict, const QString &error,
                      const QString &log) override;

    QString recordId() const override { return m_recordId; }
    // Runs driven by a front end other than the tool's window: its name is added to the
    // tool version of the records from now on, "1.4 (holvar)", so that they can be told
    // apart from the window's.
    void setFrontEnd(const QString &name) { m_frontEnd = name; }

    // The unit serial the operator gave, carried by the records that start from now on
    // (empty: none given). The window gives none.
    void setSerial(const QString &serial) { m_serial = serial; }

    // A script run from the command line, with the script or .cfg file it came from.
    void runStarted(const QString &scriptPath);
    // The run's end with the verdict of its typed result. Returns why the record could not
    // be stored, or an empty text.
    QString runEnded(Records::Outcome outcome, Records::Verdict verdict, const QString &error,
                     const QString &log);

private:
    void start(Records::Kind kind, const QString &inputPath);

    QString m_tool;
    QString m_toolVersion;
    std::unique_ptr<Records::RecordWriter> m_writer;
    std::unique_ptr<Records::Recorder> m_recorder; // the load in progress
    Records::ModuleInfo m_module;
    QString m_serial;
    QString m_recordId;
    QString m_frontEnd;
    std::function<void()> m_stored;
};
