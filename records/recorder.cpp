#include "recorder.h"

#include "recordsettings.h"

#include <QUuid>

namespace Records {

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion)
    : Recorder(kind, tool, toolVersion, QString())
{}

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion, const QString &path)
    : m_path(path), m_ownStore(std::make_unique<RecordStore>()), m_store(m_ownStore.get())
{
    const RecordSettings settings = RecordSettings::load();
    if (m_path.isEmpty())
        m_path = settings.path;
    m_record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_record.kind = kind;
    m_record.station = settings.station;
    m_record.operatorName = settings.operatorName;
    m_record.tool = tool;
    m_record.toolVersion = toolVersion;
}

Recorder::Recorder(Kind kind, const QString &tool, const QString &toolVersion, RecordStore &store)
    : Recorder(kind, tool, toolVersion, store.path())
{
    m_ownStore.reset();
    m_store = &store;
}

void Recorder::begin(const ModuleInfo &module, const QList<InputFile> &inputs)
{
    m_clock.start();
    const QDateTime now = QDateTime::currentDateTime();
    m_record.started = now.toUTC();
    m_record.utcOffsetSeconds = now.offsetFromUtc();
    setModule(module);
    m_record.inputs = inputs;
    if (m_ownStore)
        m_ownStore->open(m_path);
    m_begun = m_store->isOpen() && m_store->begin(&m_record);
    if (!m_begun)
        m_beginError = m_store->error().isEmpty()
                           ? QStringLiteral("the records file %1 is not open").arg(m_path)
                           : m_store->error();
}

void Recorder::setModule(const ModuleInfo &module)
{
    m_record.port = module.port;
    m_record.device = module.device;
    m_record.identification = module.identification;
    m_record.sku = module.sku;
    m_record.serial = module.serial;
}

StoreResult Recorder::finish(Outcome outcome, Verdict verdict, const QString &error)
{
    m_record.durationMs = m_clock.isValid() ? m_clock.elapsed() : -1;
    m_record.ended = QDateTime::currentDateTimeUtc();
    m_record.outcome = outcome;
    m_record.verdict = verdict;
    m_record.error = error;
    StoreResult result;
    result.id = m_record.id;
    if (!m_begun) {
        result.why =
            m_beginError.isEmpty() ? QStringLiteral("the record was never begun") : m_beginError;
        return result;
    }
    result.stored = m_store->finish(m_record);
    if (!result.stored)
        result.why = m_store->error();
    return result;
}

} // namespace Records

QString Records::Recorder::finishWithLog(const QString &log, Outcome outcome, Verdict verdict,
                                         const QString &error)
{
    appendLog(log);
    const StoreResult result = finish(outcome, verdict, error);
    return result.stored ? QString() : result.why;
}
