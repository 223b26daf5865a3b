#pragma once

#include "loadobserver.h"
#include "recorder.h"
#include "recordstore.h"

#include <memory>

// Keeps one station record of kind test for each manufacturing test load. The station's
// records file is opened at the first load and kept open for the loads that follow.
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

private:
    QString m_tool;
    QString m_toolVersion;
    Records::RecordStore m_store;
    QString m_storeError; // why the file could not be opened at the first load
    bool m_storeTried = false;
    std::unique_ptr<Records::Recorder> m_recorder; // the load in progress
    Records::ModuleInfo m_module;
};
