/*
 * Passes each Workbench call on to m_window and checks m_window for null every time, so the window
 * can be detached between any two calls. With no window, setters do nothing and text reads give an
 * empty QString. Flag reads give false, number reads give 0, the Yes/No/Cancel question gives
 * Cancel and the file and text questions give an empty string. No call keeps state of its own:
 * what is shown and what is asked always come from the window itself.
 */
#include "workbenchguard.h"

// Each call goes to the window while it is attached; afterwards writes vanish and
// reads answer as an empty, closed window would.

QString WorkbenchGuard::commandText() const
{
    // A null m_window gives an empty QString, so a caller cannot tell a missing window from an
    // empty command box.
    return m_window ? m_window->commandText() : QString();
}

void WorkbenchGuard::setCommandText(const QString &text)
{
    // Every setter follows this form: the null test comes first, and the argument is dropped
    // unseen when no window is attached.
    if (m_window)
        m_window->setCommandText(text);
}

void WorkbenchGuard::appendCommandText(const QString &text)
{
    if (m_window)
        m_window->appendCommandText(text);
}

void WorkbenchGuard::setCommandLeftAligned()
{
    if (m_window)
        m_window->setCommandLeftAligned();
}

QString WorkbenchGuard::resultText() const
{
    return m_window ? m_window->resultText() : QString();
}

void WorkbenchGuard::setResultText(const QString &text)
{
    if (m_window)
        m_window->setResultText(text);
}

void WorkbenchGuard::appendResultText(const QString &text)
{
    if (m_window)
        m_window->appendResultText(text);
}

QString WorkbenchGuard::controllerText() const
{
    return m_window ? m_window->controllerText() : QString();
}

void WorkbenchGuard::setControllerText(const QString &text)
{
    if (m_window)
        m_window->setControllerText(text);
}

QString WorkbenchGuard::specialFunctionText() const
{
    return m_window ? m_window->specialFunctionText() : QString();
}

void WorkbenchGuard::setSpecialFunctionText(const QString &text)
{
    if (m_window)
        m_window->setSpecialFunctionText(text);
}

void WorkbenchGuard::setProgressVisible(bool visible)
{
    if (m_window)
        m_window->setProgressVisible(visible);
}

bool WorkbenchGuard::progressVisible() const
{
    // The && short-circuits: with no window the result is false and progressVisible is never
    // called on a null pointer.
    return m_window && m_window->progressVisible();
}

void WorkbenchGuard::setProgressMaximum(int maximum)
{
    if (m_window)
        m_window->setProgressMaximum(maximum);
}

int WorkbenchGuard::progressMaximum() const
{
    // With no window this gives 0, the same value a bar with maximum 0 reports.
    return m_window ? m_window->progressMaximum() : 0;
}

void WorkbenchGuard::setProgressValue(int value)
{
    if (m_window)
        m_window->setProgressValue(value);
}

int WorkbenchGuard::progressValue() const
{
    // 0 with no window, so with progressMaximum also 0 the pair reads as an empty bar.
    return m_window ? m_window->progressValue() : 0;
}

void WorkbenchGuard::setStatusText(const QString &text)
{
    if (m_window)
        m_window->setStatusText(text);
}

void WorkbenchGuard::setValidationButtonVisible(bool visible)
{
    if (m_window)
        m_window->setValidationButtonVisible(visible);
}

bool WorkbenchGuard::validationButtonVisible() const
{
    return m_window && m_window->validationButtonVisible();
}

void WorkbenchGuard::showTestLayout()
{
    if (m_window)
        m_window->showTestLayout();
}

void WorkbenchGuard::setCommandCaption(const QString &text)
{
    if (m_window)
        m_window->setCommandCaption(text);
}

void WorkbenchGuard::setResultCaption(const QString &text)
{
    if (m_window)
        m_window->setResultCaption(text);
}

void WorkbenchGuard::setBanner(const QString &caption, Rgb text, Rgb background)
{
    if (m_window)
        m_window->setBanner(caption, text, background);
}

void WorkbenchGuard::setBannerCaption(const QString &caption)
{
    if (m_window)
        m_window->setBannerCaption(caption);
}

void WorkbenchGuard::setBannerVisible(bool visible)
{
    if (m_window)
        m_window->setBannerVisible(visible);
}

void WorkbenchGuard::setLoadButtonEnabled(bool enabled)
{
    if (m_window)
        m_window->setLoadButtonEnabled(enabled);
}

void WorkbenchGuard::setBusy(bool busy)
{
    if (m_window)
        m_window->setBusy(busy);
}

void WorkbenchGuard::showMessage(const QString &text)
{
    if (m_window)
        m_window->showMessage(text);
}

Workbench::Answer WorkbenchGuard::askYesNoCancel(const QString &text)
{
    // Without a window the question is never shown, and the caller goes on as though the operator
    // had pressed Cancel.
    return m_window ? m_window->askYesNoCancel(text) : Answer::Cancel;
}

QString WorkbenchGuard::askOpenFileName(const QString &title, const QString &filter)
{
    // An empty name is also what a cancelled file dialog gives, so a missing window reads as a
    // choice that was cancelled.
    return m_window ? m_window->askOpenFileName(title, filter) : QString();
}

QString WorkbenchGuard::askSaveFileName(const QString &title, const QString &filter,
                                        const QString &preset)
{
    return m_window ? m_window->askSaveFileName(title, filter, preset) : QString();
}

QString WorkbenchGuard::askText(const QString &title, const QString &prompt)
{
    // Empty with no window, the same answer a cancelled input box gives.
    return m_window ? m_window->askText(title, prompt) : QString();
}
