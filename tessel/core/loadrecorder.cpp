#include "tessel/core/loadrecorder.h"

#include "records/recordsettings.h"

LoadRecorder::LoadRecorder(const QString &tool, const QString &toolVersion)
    : m_tool(tool), m_toolVersion(toolVersion)
{}

// The load in progress goes before the writer, which writes what is queued, then stops.
LoadRecorder::~LoadRecorder()
{
    m_recorder.reset();
    m_writer.reset();
}

void LoadRecorder::loadStarted(const QString &configPath)
{
    start(Records::Kind::Test, configPath);
}

void LoadRecorder::runStarted(const QString &scriptPath)
{
    start(Records::Kind::Run, scriptPath);
}

void LoadRecorder::start(Records::Kind kind, const QString &inputPath)
{
    // A file that could not be opened may be usable at the next load (a disk mounted, a
    // permission mended): the writer tries again at each load until it opens.
    if (!m_writer)
        m_writer = std::make_unique<Records::RecordWriter>(Records::RecordSettings::load().path);
    const QString version = m_frontEnd.isEmpty()
                                ? m_toolVersion
                                : QStringLiteral("%1 (%2)").arg(m_toolVersion, m_frontEnd);
    m_recorder = std::make_unique<Records::Recorder>(kind, m_tool, version, *m_writer);
    m_recordId = m_recorder->record().id;
    m_module = {};
    m_module.serial = m_serial;
    m_recorder->beginWithFiles(m_module, {{QStringLiteral("configuration"), inputPath}});
}

void LoadRecorder::moduleFound(int comPort, const QString &device, const QString &identification)
{
    if (!m_recorder)
        return;
    m_module.port = QStringLiteral("COM%1").arg(comPort);
    m_module.device = device;
    m_module.identification = identification;
    m_recorder->setModule(m_module);
}

void LoadRecorder::skuRead(const QString &sku)
{
    if (!m_recorder)
        return;
    m_module.sku = sku;
    m_recorder->setModule(m_module);
}

void LoadRecorder::registerChecked(const Records::Check &check)
{
    if (m_recorder)
        m_recorder->addCheck(check);
}

QString LoadRecorder::loadEnded(Records::Outcome outcome, Records::Verdict verdict,
                                const QString &error, const QString &log)
{
    if (!m_recorder)
        return {};
    // Called once the load's own texts are shown: the wait for the commit is no longer
    // on the load's path.
    const QString why = m_recorder->finishWithLog(log, outcome, verdict, error);
    m_recorder.reset();
    if (why.isEmpty() && m_stored)
        m_stored();
    return why;
}

QString LoadRecorder::runEnded(Records::Outcome outcome, Records::Verdict verdict,
                               const QString &error, const QString &log)
{
    return loadEnded(outcome, verdict, error, log);
}
