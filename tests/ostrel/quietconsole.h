#pragma once

#include "ostrel/core/upgradeconsole.h"

#include <QList>
#include <QStringList>
#include <functional>

// The upgrade tool without a window: its events kept as they came, the log as the text an
// update's run starts anew, and the question for the update image answered with the same
// image every time. It lives in the thread that uses it.
class QuietConsole : public Ostrel::UpgradeConsole, public Ostrel::UpgradeQuestions
{
public:
    QString chosenImage;

    QString messageText() const { return m_text; }
    QStringList messages;
    QList<Records::Verdict> verdicts;
    QList<int> portsFound;

    void busy(Activity activity) override
    {
        if (activity == Activity::Updating)
            m_text.clear();
    }
    void log(const QString &text) override { m_text += text; }
    void verdict(Records::Verdict verdict) override { verdicts.append(verdict); }
    void portFound(int com) override { portsFound.append(com); }
    void message(MessageKind, const QString &text) override { messages.append(text); }
    QString updateImage() override { return chosenImage; }
    // Called as each phase of an update ends (a test may end the run there).
    std::function<void(const Records::Phase &)> onPhaseEnded;
    void phaseEnded(const Records::Phase &phase) override
    {
        if (onPhaseEnded)
            onPhaseEnded(phase);
    }

private:
    QString m_text;
};
