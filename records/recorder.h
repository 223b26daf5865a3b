#pragma once

#include "record.h"
#include "recordstore.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace Records {

// What a front end tells the station's records during one run. The run never waits on
// its record and never changes because of it: a record that cannot be stored is reported
// by finish(), and the front end says so after the run's own texts.
//
//   Recorder recorder(Kind::Test, "tessel", "1.0");
//   recorder.begin(module, {InputFile::fromPath("configuration", path)});
//   recorder.addCheck(...); recorder.appendLog(line);
//   StoreResult stored = recorder.finish(Outcome::Complete, Verdict::Pass);
struct ModuleInfo
{
    QString port;
    QString device;
    QString identification;
    QString sku;
    QString serial;
};

struct StoreResult
{
    bool stored = false;
    QString why; // when not stored: why not, for the operator
    QString id;  // the record's id
};

class Recorder
{
public:
    // Uses the settings' station, operator and records file.
    Recorder(Kind kind, const QString &tool, const QString &toolVersion);
    // Uses the given records file (tests, benchmarks, a front end's --records option).
    Recorder(Kind kind, const QString &tool, const QString &toolVersion, const QString &path);
    // Uses a store the front end keeps open across its runs (a window, a rack update),
    // which spares each run the opening of the file. The store must outlive the recorder.
    Recorder(Kind kind, const QString &tool, const QString &toolVersion, RecordStore &store);

    // Starts the record: opens the station's file and writes it "in progress".
    void begin(const ModuleInfo &module, const QList<InputFile> &inputs = {});
    // Details that become known during the run (the module found, the SKU line read).
    void setModule(const ModuleInfo &module);
    void setRetryOf(const QString &id) { m_record.retryOf = id; }
    void addCheck(const Check &check) { m_record.checks.append(check); }
    void addPhase(const Phase &phase) { m_record.phases.append(phase); }
    void appendLog(const QString &text) { m_record.log += text; }

    // Completes the record in one transaction. Says whether it was stored and why not.
    StoreResult finish(Outcome outcome, Verdict verdict, const QString &error = {});
    // The end of a front end's run: the log as the operator saw it, then finish(). Empty
    // when the record was stored, else why not (for the message after the run's own texts).
    QString finishWithLog(const QString &log, Outcome outcome, Verdict verdict,
                          const QString &error);

    const Record &record() const { return m_record; }

private:
    Record m_record;
    QString m_path;
    std::unique_ptr<RecordStore> m_ownStore;
    RecordStore *m_store = nullptr;
    QElapsedTimer m_clock;
    bool m_begun = false;
    QString m_beginError; // why the record could not be begun
};

} // namespace Records
