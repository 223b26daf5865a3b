#include "updaterecorder.h"

#include "recordsettings.h"

UpdateRecorder::UpdateRecorder(const QString &tool, const QString &toolVersion)
    : m_tool(tool), m_toolVersion(toolVersion)
{}

UpdateRecorder::~UpdateRecorder() = default;

void UpdateRecorder::updateStarted(const QString &port, const QString &device,
                                   const QList<std::pair<QString, QString>> &images)
{
    // A file that could not be opened may be usable at the next run, so each run tries
    // again until it opens.
    if (!m_store.isOpen())
        m_store.open(Records::RecordSettings::load().path);
    m_recorder =
        std::make_unique<Records::Recorder>(Records::Kind::Update, m_tool, m_toolVersion, m_store);
    QList<Records::InputFile> inputs;
    for (const auto &[role, path] : images)
        inputs.append(Records::InputFile::fromPath(role, path));
    Records::ModuleInfo module;
    module.port = port;
    module.device = device;
    module.serial = m_serial;
    m_recorder->begin(module, inputs);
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
    const QString why = m_recorder->finishWithLog(log, outcome, verdict, error);
    m_recorder.reset();
    return why;
}
