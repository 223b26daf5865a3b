#include "records/recorder.h"

#include "records/runoperator.h"

#include <QUuid>

namespace Records {

namespace {
// The log is written at most this often while the run goes.
constexpr qint64 LogEveryMs = 500;
} // namespace

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion,
                   const RecordSettings &settings, Writer writer)
{
    m_record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_record.kind = kind;
    m_record.station = settings.station;
    m_record.operatorName = runOperator().isEmpty() ? settings.operatorName : runOperator();
    m_record.tool = tool;
    m_record.toolVersion = toolVersion;
    m_settingsProblem = settings.localProblem;
    if (writer == Writer::Shared) {
        m_sharedWriter = RecordWriter::forFile(settings.path);
        m_writer = m_sharedWriter.get();
    }
}

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion)
    : Recorder(kind, tool, toolVersion, QString())
{}

namespace {
RecordSettings settingsWithPath(const QString &path)
{
    RecordSettings settings = RecordSettings::load();
    if (!path.isEmpty())
        settings.path = path;
    return settings;
}
} // namespace

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion, const QString &path)
    : Recorder(kind, tool, toolVersion, settingsWithPath(path), Writer::Shared)
{}

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion, RecordWriter &writer)
    : Recorder(kind, tool, toolVersion, RecordSettings::load(), Writer::Given)
{
    m_writer = &writer;
}

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion, RecordStore &store)
    : Recorder(kind, tool, toolVersion, RecordSettings::load(), Writer::Given)
{
    m_store = &store;
}

// A writer let go by its last user finishes what was queued before it goes (its
// destructor waits).
Recorder::~Recorder() = default;

void Recorder::dispatch(std::function<void(RecordStore &)> job)
{
    if (m_writer)
        m_writer->post(std::move(job));
    else
        job(*m_store);
}

void Recorder::begin(const ModuleInfo &module, const QList<InputFile> &inputs)
{
    queueBegin(module, inputs, {});
}

void Recorder::beginWithFiles(const ModuleInfo &module,
                              const QList<std::pair<QString, QString>> &files)
{
    queueBegin(module, {}, files);
}

void Recorder::queueBegin(const ModuleInfo &module, const QList<InputFile> &inputs,
                          const QList<std::pair<QString, QString>> &files)
{
    m_clock.start();
    const QDateTime now = QDateTime::currentDateTime();
    m_record.started = now.toUTC();
    m_record.utcOffsetSeconds = now.offsetFromUtc();
    setModule(module);
    m_record.inputs = inputs;
    auto promise = std::make_shared<std::promise<Begun>>();
    m_begun = promise->get_future().share();
    dispatch([record = m_record, files, promise,
              problem = m_settingsProblem](RecordStore &store) mutable {
        for (const auto &[role, path] : files)
            record.inputs.append(InputFile::fromPath(role, path));
        Begun begun;
        // A record under a name the settings did not give is worse than none: say why.
        if (!problem.isEmpty()) {
            begun.why = problem;
            promise->set_value(begun);
            return;
        }
        begun.ok = store.isOpen() && store.begin(&record);
        if (!begun.ok)
            begun.why = store.error().isEmpty()
                            ? QStringLiteral("the records file %1 is not open").arg(store.path())
                            : store.error();
        begun.sequence = record.sequence;
        begun.inputs = record.inputs;
        begun.retryOf = record.retryOf;
        promise->set_value(begun);
    });
}

void Recorder::takeBegun()
{
    const Begun &begun = m_begun.get();
    std::lock_guard lock(m_live->mutex);
    m_record.sequence = begun.sequence;
    m_record.inputs = begun.inputs;
    if (begun.ok)
        m_record.retryOf = begun.retryOf;
}

bool Recorder::waitBegun()
{
    if (!m_begun.valid())
        return false;
    takeBegun();
    return m_begun.get().ok;
}

void Recorder::setModule(const ModuleInfo &module)
{
    {
        std::lock_guard lock(m_live->mutex);
        m_record.port = module.port;
        m_record.device = module.device;
        m_record.identification = module.identification;
        m_record.sku = module.sku;
        m_record.serial = module.serial;
    }
    queueProgress();
}

void Recorder::addCheck(const Check &check)
{
    {
        std::lock_guard lock(m_live->mutex);
        m_record.checks.append(check);
    }
    queueProgress();
}

void Recorder::addPhase(const Phase &phase)
{
    {
        std::lock_guard lock(m_live->mutex);
        m_record.phases.append(phase);
    }
    queueProgress();
}

void Recorder::appendLog(const QString &text)
{
    if (text.isEmpty())
        return;
    {
        std::lock_guard lock(m_live->mutex);
        m_record.log += text;
    }
    // A log grows line by line: written at most every half second, and half a second after
    // the last time at the latest, so that a run hanging on its module shows why.
    queueProgress(!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= LogEveryMs
                      ? When::Now
                      : When::Later);
}

void Recorder::queueProgress(When when)
{
    // Before the begin there is no record to add to (the begin writes the module), after
    // the finish is queued the finish writes the rest; a caller writing on its own thread
    // asked to wait for the begin and the finish alone.
    if (!m_writer || !m_begun.valid() || m_finishQueued)
        return;
    {
        std::lock_guard lock(m_live->mutex);
        bool &queued = when == When::Now ? m_live->progressQueued : m_live->laterQueued;
        if (queued || m_live->progressQueued)
            return; // the job queued takes this along
        queued = true;
    }
    auto job = [live = m_live, begun = m_begun, when](RecordStore &store) {
        RecordProgress progress;
        {
            std::lock_guard lock(live->mutex);
            (when == When::Now ? live->progressQueued : live->laterQueued) = false;
            if (live->finishing || !begun.get().ok)
                return;
            const Record &record = live->record;
            progress.known = record; // shared, not copied: Qt's lists and strings
            progress.known.log = record.log.mid(live->logWritten);
            progress.firstCheck = live->checksWritten;
            progress.checks = record.checks.mid(live->checksWritten);
            progress.firstPhase = live->phasesWritten;
            progress.phases = record.phases.mid(live->phasesWritten);
        }
        // Refused (a full disk): the next progress or the finish writes it all again.
        if (!store.writeProgress(progress))
            return;
        std::lock_guard lock(live->mutex);
        live->checksWritten += progress.checks.size();
        live->phasesWritten += progress.phases.size();
        live->logWritten += progress.known.log.size();
    };
    if (when == When::Later) {
        m_writer->postAt(std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(LogEveryMs - m_sinceProgress.elapsed()),
                         std::move(job));
        return;
    }
    m_sinceProgress.start();
    m_writer->post(std::move(job));
}

void Recorder::queueFinish(Outcome outcome, Verdict verdict, const QString &error)
{
    std::unique_lock lock(m_live->mutex);
    m_finishQueued = true;
    m_live->finishing = true;
    m_record.durationMs = m_clock.isValid() ? m_clock.elapsed() : -1;
    m_record.ended = QDateTime::currentDateTimeUtc();
    m_record.outcome = outcome;
    m_record.verdict = verdict;
    m_record.error = error;
    auto promise = std::make_shared<std::promise<StoreResult>>();
    m_finished = promise->get_future();
    const Record record = m_record;
    lock.unlock();
    if (!m_begun.valid()) {
        promise->set_value({false, QStringLiteral("the record was never begun"), m_record.id});
        return;
    }
    // The writer runs the jobs in order: the begin has been written (or refused) by now.
    dispatch([record, begun = m_begun, live = m_live, promise](RecordStore &store) {
        StoreResult result;
        result.id = record.id;
        int checksWritten = 0;
        int phasesWritten = 0;
        {
            // Every progress job ran before this one.
            std::lock_guard lock(live->mutex);
            checksWritten = live->checksWritten;
            phasesWritten = live->phasesWritten;
        }
        if (!begun.get().ok)
            result.why = begun.get().why;
        else if (!(result.stored = store.finish(record, checksWritten, phasesWritten)))
            result.why = store.error();
        promise->set_value(result);
    });
}

StoreResult Recorder::result()
{
    if (!m_finished.valid())
        return {false, QStringLiteral("the record was never finished"), m_record.id};
    const StoreResult result = m_finished.get();
    if (m_begun.valid())
        takeBegun();
    return result;
}

StoreResult Recorder::finish(Outcome outcome, Verdict verdict, const QString &error)
{
    queueFinish(outcome, verdict, error);
    return result();
}

} // namespace Records
