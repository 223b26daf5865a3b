#include "loadrecorder.h"

#include "recordsettings.h"

LoadRecorder::LoadRecorder(const QString &tool, const QString &toolVersion)
    : m_tool(tool), m_toolVersion(toolVersion)
{}

LoadRecorder::~LoadRecorder() = default;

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
    // permission mended), so each load tries again until it opens.
    if (!m_store.isOpen())
        m_store.open(Records::RecordSettings::load().path);
    m_recorder = std::make_unique<Records::Recorder>(kind, m_tool, m_toolVersion, m_store);
    m_module = {};
    m_module.serial = m_serial;
    m_recorder->begin(m_module,
                      {Records::InputFile::fromPath(QStringLiteral("configuration"), inputPath)});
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
    const QString why = m_recorder->finishWithLog(log, outcome, verdict, error);
    m_recorder.reset();
    return why;
}

QString LoadRecorder::runEnded(Records::Outcome outcome, const QString &error, const QString &log)
{
    if (!m_recorder)
        return {};
    Records::Verdict verdict = Records::Verdict::None;
    for (const Records::Check &check : m_recorder->record().checks) {
        if (check.outcome == u"pass" && check.command == u"V" && verdict == Records::Verdict::None)
            verdict = Records::Verdict::Pass;
        else if (check.outcome != u"pass" && check.outcome != u"written" &&
                 check.outcome != u"read")
            verdict = Records::Verdict::Fail;
        if (verdict == Records::Verdict::Fail)
            break;
    }
    return loadEnded(outcome, verdict, error, log);
}
