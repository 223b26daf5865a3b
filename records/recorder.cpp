#include "recorder.h"

#include "runoperator.h"

#include <QUuid>

namespace Records {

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
    if (writer == Writer::Own) {
        m_ownWriter = std::make_unique<RecordWriter>(settings.path);
        m_writer = m_ownWriter.get();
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
    : Recorder(kind, tool, toolVersion, settingsWithPath(path), Writer::Own)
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

// An own writer finishes what was queued before it goes (its destructor waits).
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
    m_record.port = module.port;
    m_record.device = module.device;
    m_record.identification = module.identification;
    m_record.sku = module.sku;
    m_record.serial = module.serial;
}

void Recorder::queueFinish(Outcome outcome, Verdict verdict, const QString &error)
{
    m_record.durationMs = m_clock.isValid() ? m_clock.elapsed() : -1;
    m_record.ended = QDateTime::currentDateTimeUtc();
    m_record.outcome = outcome;
    m_record.verdict = verdict;
    m_record.error = error;
    auto promise = std::make_shared<std::promise<StoreResult>>();
    m_finished = promise->get_future();
    if (!m_begun.valid()) {
        promise->set_value({false, QStringLiteral("the record was never begun"), m_record.id});
        return;
    }
    // The writer runs the jobs in order: the begin has been written (or refused) by now.
    dispatch([record = m_record, begun = m_begun, promise](RecordStore &store) {
        StoreResult result;
        result.id = record.id;
        if (!begun.get().ok)
            result.why = begun.get().why;
        else if (!(result.stored = store.finish(record)))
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

QString Recorder::finishWithLog(const QString &log, Outcome outcome, Verdict verdict,
                                const QString &error)
{
    appendLog(log);
    const StoreResult stored = finish(outcome, verdict, error);
    return stored.stored ? QString() : stored.why;
}

} // namespace Records
