#include "records/runrecorder.h"

#include "records/recordsettings.h"

namespace Records {

RunRecorder::RunRecorder(const QString &tool, const QString &toolVersion)
    : m_tool(tool), m_toolVersion(toolVersion)
{}

RunRecorder::~RunRecorder()
{
    m_recorder.reset();
    m_writer.reset();
}

void RunRecorder::runStarted(Kind kind, const QList<InputPath> &inputs)
{
    start(kind, {}, inputs);
}

void RunRecorder::runStartedWithInputs(Kind kind, const QList<InputFile> &inputs)
{
    start(kind, inputs, {});
}

void RunRecorder::start(Kind kind, const QList<InputFile> &inputs, const QList<InputPath> &paths)
{
    // A file that could not be opened may be usable at the next run (a disk mounted, a
    // permission mended): the writer tries again at each run until it opens.
    if (!m_writer)
        m_writer = RecordWriter::forFile(RecordSettings::load().path);
    const QString version = m_frontEnd.isEmpty()
                                ? m_toolVersion
                                : QStringLiteral("%1 (%2)").arg(m_toolVersion, m_frontEnd);
    m_recorder = std::make_unique<Recorder>(kind, m_tool, version, *m_writer);
    m_recordId = m_recorder->record().id;
    m_module = {};
    m_module.serial = m_serial;
    // The digests of inputs named by their paths are taken on the writer's thread.
    if (paths.isEmpty())
        m_recorder->begin(m_module, inputs);
    else
        m_recorder->beginWithFiles(m_module, paths);
}

void RunRecorder::moduleFound(const QString &port, const QString &device,
                              const QString &identification)
{
    if (!m_recorder)
        return;
    m_module.port = port;
    m_module.device = device;
    m_module.identification = identification;
    m_recorder->setModule(m_module);
}

void RunRecorder::skuRead(const QString &sku)
{
    if (!m_recorder)
        return;
    m_module.sku = sku;
    m_recorder->setModule(m_module);
}

void RunRecorder::checked(const Check &check)
{
    if (m_recorder)
        m_recorder->addCheck(check);
}

void RunRecorder::phaseEnded(const Phase &phase)
{
    if (m_recorder)
        m_recorder->addPhase(phase);
}

void RunRecorder::logWritten(const QString &text)
{
    if (m_recorder)
        m_recorder->appendLog(text);
}

QString RunRecorder::runEnded(Outcome outcome, Verdict verdict, const QString &error)
{
    if (!m_recorder)
        return {};
    // Called once the run's own texts are shown: the wait for the commit is no longer on
    // the run's path.
    const StoreResult stored = m_recorder->finish(outcome, verdict, error);
    m_recorder.reset();
    if (stored.stored && m_stored)
        m_stored();
    return stored.stored ? QString() : stored.why;
}

} // namespace Records
