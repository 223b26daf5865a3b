#pragma once

#include "recorder.h"
#include "recordstore.h"
#include "updateobserver.h"

#include <memory>

// Keeps one station record of kind update for each Update Module run. The station's
// records file is opened at the first run and kept open for the runs that follow.
class UpdateRecorder : public UpdateObserver
{
public:
    UpdateRecorder(const QString &tool, const QString &toolVersion);
    ~UpdateRecorder() override;

    void updateStarted(const QString &port, const QString &device,
                       const QList<std::pair<QString, QString>> &images) override;
    void phaseEnded(const Records::Phase &phase) override;
    QString updateEnded(Records::Outcome outcome, Records::Verdict verdict, const QString &error,
                        const QString &log) override;

    // The unit serial the operator gave, carried by the records that start from now on
    // (empty: none given). The window gives none.
    void setSerial(const QString &serial) { m_serial = serial; }

private:
    QString m_tool;
    QString m_toolVersion;
    Records::RecordStore m_store;
    std::unique_ptr<Records::Recorder> m_recorder; // the run in progress
    QString m_serial;
};
