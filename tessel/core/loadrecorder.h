#pragma once

#include "loadobserver.h"
#include "recorder.h"
#include "recordstore.h"

#include <memory>

// Keeps one station record of kind test for each manufacturing test load, and one of kind
// run for each script the command line runs. The station's records file is opened at the
// first of them and kept open for those that follow.
class LoadRecorder : public LoadObserver
{
public:
    LoadRecorder(const QString &tool, const QString &toolVersion);
    ~LoadRecorder() override;

    void loadStarted(const QString &configPath) override;
    void moduleFound(int comPort, const QString &device, const QString &identification) override;
    void skuRead(const QString &sku) override;
    void registerChecked(const Records::Check &check) override;
    QString loadEnded(Records::Outcome outcome, Records::Verdict verdict, const QString &error,
                      const QString &log) override;

    // The unit serial the operator gave, carried by the records that start from now on
    // (empty: none given). The window gives none.
    void setSerial(const QString &serial) { m_serial = serial; }

    // A script run from the command line, with the script or .cfg file it came from.
    void runStarted(const QString &scriptPath);
    // The run's end; its verdict comes from the checks it made: fail when a check failed
    // (a V that read other data, no reply, a line refused or not sent), pass when at least
    // one V passed and nothing failed, none when nothing was validated. Returns why the
    // record could not be stored, or an empty text.
    QString runEnded(Records::Outcome outcome, const QString &error, const QString &log);

private:
    void start(Records::Kind kind, const QString &inputPath);

    QString m_tool;
    QString m_toolVersion;
    Records::RecordStore m_store;
    QString m_storeError; // why the file could not be opened at the first load
    bool m_storeTried = false;
    std::unique_ptr<Records::Recorder> m_recorder; // the load in progress
    Records::ModuleInfo m_module;
    QString m_serial;
};
