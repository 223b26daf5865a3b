#pragma once

#include "ostrel/core/upgradeconsole.h"
#include "records/runobserver.h"

namespace Ostrel {

// Hands every event on to the front end and keeps the log's text as the logic wrote it,
// so that the run's record carries the log without anyone reading it back from a front
// end (whose box the operator may even have typed into).
class KeptLog : public UpgradeConsole
{
public:
    explicit KeptLog(UpgradeConsole &frontEnd) : m_frontEnd(frontEnd) {}

    // The text logged since the last clear().
    const QString &text() const { return m_text; }
    void clear() { m_text.clear(); }
    // Who hears each piece of the log as it is written (the run's record); nobody until set.
    void setObserver(Records::RunObserver &observer) { m_observer = &observer; }

    void busy(Activity activity) override { m_frontEnd.busy(activity); }
    void log(const QString &text) override
    {
        m_text += text;
        m_observer->logWritten(text);
        m_frontEnd.log(text);
    }
    void progress(const Progress &progress) override { m_frontEnd.progress(progress); }
    void phaseEnded(const Records::Phase &phase) override { m_frontEnd.phaseEnded(phase); }
    void verdict(Records::Verdict verdict) override { m_frontEnd.verdict(verdict); }
    void portFound(int com) override { m_frontEnd.portFound(com); }
    void message(MessageKind kind, const QString &text) override { m_frontEnd.message(kind, text); }

private:
    UpgradeConsole &m_frontEnd;
    QString m_text;
    Records::RunObserver *m_observer = &Records::RunObserver::none();
};

} // namespace Ostrel
