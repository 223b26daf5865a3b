#include "ostrel/core/updaterecorder.h"

#include "records/recordsettings.h"

UpdateRecorder::UpdateRecorder(const QString &tool, const QString &toolVersion)
    : m_tool(tool), m_toolVersion(toolVersion)
{}

// The run in progress goes before the writer, which writes what is queued, then stops.
UpdateRecorder::~UpdateRecorder()
{
    m_recorder.reset();
    m_writer.reset();
}

void UpdateRecorder::updateStarted(const QString &port, const QString &device,
                                   const QList<std::pair<QString, QString>> &images)
{
    // A file that could not be opened may be usable at the next run: the writer tries
    // again at each run until it opens.
    if (!m_writer)
        m_writer = std::make_unique<Records::RecordWriter>(Records::RecordSettings::load().path);
    const QString version = m_frontEnd.isEmpty()
                                ? m_toolVersion
                                : QStringLiteral("%1 (%2)").arg(m_toolVersion, m_frontEnd);
    m_recorder =
        std::make_unique<Records::Recorder>(Records::Kind::Update, m_tool, version, *m_writer);
    m_recordId = m_recorder->record().id;
    Records::ModuleInfo module;
    module.port = port;
    module.device = device;
    module.serial = m_serial;
    // The images' digests are taken on the writer's thread.
    m_recorder->beginWithFiles(module, images);
}

void UpdateRecorder::phaseEnded(const Records::Phase &phase)
{
    if (m_recorder)
        m_recorder->addPhase(phase);
}

QString UpdateRecorder::updateEnded(Records::Outcome outcome, Records::Verdict verdict,
                                    const QString &error, const QString &log)
{
    if (!m_recorder)
        return {};
    // Called once the run's own texts are shown: the wait for the commit is no longer on
    // the run's path.
    const QString why = m_recorder->finishWithLog(log, outcome, verdict, error);
    m_recorder.reset();
    if (why.isEmpty() && m_stored)
        m_stored();
    return why;
}
