#pragma once

#include "records/recorder.h"
#include "records/recordwriter.h"
#include "ostrel/core/updateobserver.h"

#include <functional>
#include <memory>

// Keeps one station record of kind update for each Update Module run. The station's
// records file gets its writer thread at the first run, which keeps it open for the runs
// that follow; the run itself never waits for the disk.
class UpdateRecorder : public UpdateObserver
{
public:
    UpdateRecorder(const QString &tool, const QString &toolVersion);
    ~UpdateRecorder() override;

    // Called after each record that was stored (a window wakes its uploader with it).
    void setStoredHandler(std::function<void()> handler) { m_stored = std::move(handler); }

    void updateStarted(const QString &port, const QString &device,
                       const QList<std::pair<QString, QString>> &images) override;
    void phaseEnded(const Records::Phase &phase) override;
    QString updateEnded(Records::Outcome outcome, Records::Verdict verdict, const QString &error,
                        const QString &log) override;

    // The unit serial the operator gave, carried by the records that start from now on
    // (empty: none given). The window gives none.
    void setSerial(const QString &serial) { m_serial = serial; }
    void setFrontEnd(const QString &name) { m_frontEnd = name; }
    QString recordId() const override { return m_recordId; }

private:
    QString m_tool;
    QString m_toolVersion;
    QString m_frontEnd;
    QString m_recordId;
    std::unique_ptr<Records::RecordWriter> m_writer;
    std::unique_ptr<Records::Recorder> m_recorder; // the run in progress
    QString m_serial;
    std::function<void()> m_stored;
};
