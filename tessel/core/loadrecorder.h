#pragma once

#include "loadobserver.h"
#include "recorder.h"
#include "recordwriter.h"

#include <functional>
#include <memory>

// Keeps one station record of kind test for each manufacturing test load. The station's
// records file gets its writer thread at the first load, which keeps it open for the loads
// that follow; the load itself never waits for the disk.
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

private:
    QString m_tool;
    QString m_toolVersion;
    std::unique_ptr<Records::RecordWriter> m_writer;
    std::unique_ptr<Records::Recorder> m_recorder; // the load in progress
    Records::ModuleInfo m_module;
    std::function<void()> m_stored;
};
