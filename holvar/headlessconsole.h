#pragma once

#include "ostrel/core/upgradeconsole.h"

#include <QString>
#include <functional>

namespace Holvar {

// The upgrade tool's events for one holvar update run: the log's lines handed on as they
// complete, the transfers' progress, and a message said on standard error at once.
class HeadlessConsole : public Ostrel::UpgradeConsole
{
public:
    // A completed line of the log, without its line end.
    std::function<void(const QString &line)> onLine;
    std::function<void(const Progress &progress)> onProgress;

    // Ends a line the log left open (the blanking failure runs on into the next line).
    void flush();
    // With several modules, messages start with the port's label ("COM3: "), to say whose.
    void setMessageLabel(const QString &label) { m_messageLabel = label; }

    void log(const QString &text) override;
    void progress(const Progress &progress) override
    {
        if (onProgress)
            onProgress(progress);
    }
    // The run's record could not be stored.
    void message(MessageKind kind, const QString &text) override;

private:
    QString m_partial;
    QString m_messageLabel;
};

} // namespace Holvar
