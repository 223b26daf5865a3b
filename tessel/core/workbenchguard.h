#pragma once

#include "link/cancellation.h"
#include "records/runobserver.h"
#include "tessel/core/workbench.h"

#include <utility>

// Stands between the logic and the window for one run. When the run ends in the middle of
// an operation (the window closed during a wait), the operation still unwinds through its
// remaining steps; from then on nothing it does reaches the window, which may be gone:
// writes are dropped, reads give empty text, and the modal questions get their neutral
// answer without being asked.
class WorkbenchGuard final : public Workbench
{
public:
    WorkbenchGuard(Workbench &window, const Cancellation &run) : m_window(window), m_run(run) {}

    QString commandText() const override { return read(&Workbench::commandText); }
    void setCommandText(const QString &text) override { write(&Workbench::setCommandText, text); }
    void appendCommandText(const QString &text) override
    {
        write(&Workbench::appendCommandText, text);
    }
    void setCommandLeftAligned() override { write(&Workbench::setCommandLeftAligned); }

    QString resultText() const override { return read(&Workbench::resultText); }
    void setResultText(const QString &text) override
    {
        write(&Workbench::setResultText, text);
        logWritten(text);
    }
    void appendResultText(const QString &text) override
    {
        write(&Workbench::appendResultText, text);
        logWritten(text);
    }
    // Who hears the result box's text as it is written; nobody until set.
    void setLogObserver(Records::RunObserver &observer) { m_log = &observer; }

    QString controllerText() const override { return read(&Workbench::controllerText); }
    void setControllerText(const QString &text) override
    {
        write(&Workbench::setControllerText, text);
    }
    QString specialFunctionText() const override { return read(&Workbench::specialFunctionText); }
    void setSpecialFunctionText(const QString &text) override
    {
        write(&Workbench::setSpecialFunctionText, text);
    }

    void setProgressVisible(bool visible) override
    {
        write(&Workbench::setProgressVisible, visible);
    }
    bool progressVisible() const override { return read(&Workbench::progressVisible); }
    void setProgressMaximum(int maximum) override
    {
        write(&Workbench::setProgressMaximum, maximum);
    }
    int progressMaximum() const override { return read(&Workbench::progressMaximum); }
    void setProgressValue(int value) override { write(&Workbench::setProgressValue, value); }
    int progressValue() const override { return read(&Workbench::progressValue); }

    void setStatusText(const QString &text) override { write(&Workbench::setStatusText, text); }

    void setValidationButtonVisible(bool visible) override
    {
        write(&Workbench::setValidationButtonVisible, visible);
    }
    bool validationButtonVisible() const override
    {
        return read(&Workbench::validationButtonVisible);
    }

    void showTestLayout() override { write(&Workbench::showTestLayout); }
    void setCommandCaption(const QString &text) override
    {
        write(&Workbench::setCommandCaption, text);
    }
    void setResultCaption(const QString &text) override
    {
        write(&Workbench::setResultCaption, text);
    }
    void setBanner(const QString &caption, Rgb text, Rgb background) override
    {
        write(&Workbench::setBanner, caption, text, background);
    }
    void setBannerCaption(const QString &caption) override
    {
        write(&Workbench::setBannerCaption, caption);
    }
    void setBannerVisible(bool visible) override { write(&Workbench::setBannerVisible, visible); }
    void setLoadButtonEnabled(bool enabled) override
    {
        write(&Workbench::setLoadButtonEnabled, enabled);
    }

    void setBusy(bool busy) override { write(&Workbench::setBusy, busy); }

    void showMessage(const QString &text) override { write(&Workbench::showMessage, text); }
    Answer askYesNoCancel(const QString &text) override
    {
        return m_run.isCancelled() ? Answer::Cancel : m_window.askYesNoCancel(text);
    }
    QString askOpenFileName(const QString &title, const QString &filter) override
    {
        return ask(&Workbench::askOpenFileName, title, filter);
    }
    QString askSaveFileName(const QString &title, const QString &filter,
                            const QString &preset) override
    {
        return ask(&Workbench::askSaveFileName, title, filter, preset);
    }
    QString askText(const QString &title, const QString &prompt) override
    {
        return ask(&Workbench::askText, title, prompt);
    }

private:
    // A box emptied or given new text starts nothing new in the log: the text given is
    // what comes next in it.
    void logWritten(const QString &text)
    {
        if (!m_run.isCancelled() && !text.isEmpty())
            m_log->logWritten(text);
    }

    // While the run lasts each call goes to the window; afterwards writes vanish, and
    // reads and questions answer as an empty, closed window would (empty, false, 0).
    template <typename... Params, typename... Args>
    void write(void (Workbench::*call)(Params...), Args &&...args)
    {
        if (!m_run.isCancelled())
            (m_window.*call)(std::forward<Args>(args)...);
    }
    template <typename Result> Result read(Result (Workbench::*call)() const) const
    {
        return m_run.isCancelled() ? Result{} : (m_window.*call)();
    }
    template <typename... Params, typename... Args>
    QString ask(QString (Workbench::*call)(Params...), Args &&...args)
    {
        return m_run.isCancelled() ? QString() : (m_window.*call)(std::forward<Args>(args)...);
    }

    Workbench &m_window;
    const Cancellation &m_run;
    Records::RunObserver *m_log = &Records::RunObserver::none();
};
