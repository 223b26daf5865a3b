#pragma once

#include "records/record.h"
#include "records/recordsettings.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"

#include <QElapsedTimer>
#include <QString>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

namespace Records {

// What a front end tells the station's records during one run. The run never waits on
// its record and never changes because of it: begin() and queueFinish() hand the writing
// to the store's writer thread and return at once, and so does what the run tells in
// between (the module found, each check and phase, the log at most every half second),
// which the writer adds to the record in progress, so that the record of a run that dies
// keeps what was known; the front end collects the result
// (stored, or why not) with result() after the run's own texts are shown, and says so
// when the record could not be stored.
//
//   Recorder recorder(Kind::Test, "tessel", "1.0");
//   recorder.beginWithFiles(module, {{"configuration", path}});
//   recorder.addCheck(...); recorder.appendLog(line);
//   recorder.queueFinish(Outcome::Complete, Verdict::Pass);
//   ... the run's own texts ...
//   StoreResult stored = recorder.result();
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
    // Uses the settings' station, operator and records file, with the process's writer of
    // that file (RecordWriter::forFile).
    Recorder(Kind kind, const QString &tool, const QString &toolVersion);
    // Uses the given records file (tests, benchmarks, a front end's --records option),
    // with the process's writer of that file, which starts opening the file at once.
    Recorder(Kind kind, const QString &tool, const QString &toolVersion, const QString &path);
    // Uses a writer the front end keeps across its runs (a window, a rack update), which
    // spares each run the opening of the file. The writer must outlive the recorder.
    Recorder(Kind kind, const QString &tool, const QString &toolVersion, RecordWriter &writer);
    // Writes through an open store on the caller's thread, waiting for each commit (tools
    // that look under the hood). The store must outlive the recorder.
    Recorder(Kind kind, const QString &tool, const QString &toolVersion, RecordStore &store);
    ~Recorder();

    // Starts the record: queues writing it "in progress" with the given inputs.
    void begin(const ModuleInfo &module, const QList<InputFile> &inputs = {});
    // The same, with the input files by role and path: their size and digest are taken on
    // the writer's thread, off the run's path.
    void beginWithFiles(const ModuleInfo &module, const QList<std::pair<QString, QString>> &files);
    // Waits until the record is written "in progress"; false when it could not be.
    bool waitBegun();
    // Details that become known during the run (the module found, the SKU line read).
    void setModule(const ModuleInfo &module);
    void setRetryOf(const QString &id) { m_record.retryOf = id; }
    void addCheck(const Check &check);
    void addPhase(const Phase &phase);
    void appendLog(const QString &text);

    // Queues the completion of the record (one transaction) and returns at once.
    void queueFinish(Outcome outcome, Verdict verdict, const QString &error = {});
    // Waits for the completion queued before: whether the record was stored and why not.
    StoreResult result();
    // queueFinish() and result() at once.
    StoreResult finish(Outcome outcome, Verdict verdict, const QString &error = {});

    // The record as the run told it; its sequence number and input digests once begun.
    const Record &record() const { return m_record; }

private:
    struct Begun
    {
        bool ok = false;
        QString why; // when not begun: why not
        qint64 sequence = 0;
        QList<InputFile> inputs;
        QString retryOf; // the failed record this test retries, as the store found it
    };

    enum class Writer { Shared, Given };
    Recorder(Kind kind, const QString &tool, const QString &toolVersion,
             const RecordSettings &settings, Writer writer);
    void queueBegin(const ModuleInfo &module, const QList<InputFile> &inputs,
                    const QList<std::pair<QString, QString>> &files);
    void dispatch(std::function<void(RecordStore &)> job);
    void takeBegun();
    // Has the writer add to the record in progress what the run told since it last did: at
    // once, or (the log) half a second after it last did.
    enum class When { Now, Later };
    void queueProgress(When when = When::Now);

    // The record as the run tells it, shared with the writer's thread, which reads what is
    // new under the mutex and keeps how much of it is on the disk.
    struct Live
    {
        std::mutex mutex;
        Record record;
        // One progress job at a time takes all there is; one waits for the log's turn.
        bool progressQueued = false;
        bool laterQueued = false;
        bool finishing = false; // the finish writes the rest
        int checksWritten = 0;
        int phasesWritten = 0;
        qsizetype logWritten = 0;
    };

    std::shared_ptr<Live> m_live = std::make_shared<Live>();
    Record &m_record = m_live->record; // written on the run's thread under the mutex
    QElapsedTimer m_sinceProgress;     // the log is written at most every half second
    bool m_finishQueued = false;
    std::shared_ptr<RecordWriter> m_sharedWriter;
    RecordWriter *m_writer = nullptr;
    RecordStore *m_store = nullptr; // writing on the caller's thread
    QElapsedTimer m_clock;
    std::shared_future<Begun> m_begun;
    std::future<StoreResult> m_finished;
    // Why the settings allow no record (a Station= that cannot be read, a relative Path=).
    QString m_settingsProblem;
};

} // namespace Records
