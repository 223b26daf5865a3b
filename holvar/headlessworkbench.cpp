/*
 * Keeps the workbench's boxes and progress bar as plain values and passes each change on through
 * optional callbacks. Result text, messages and progress each report to their own callback when
 * one is set.
 */
#include "holvar/headlessworkbench.h"

#include "holvar/holvartexts.h"
#include "tessel/core/texts.h"

HeadlessWorkbench::HeadlessWorkbench()
    : m_controller(Texts::ControllerStart), m_specialFunction(Texts::SpecialFunctionStart)
{}

void HeadlessWorkbench::setResultText(const QString &text)
{
    // Emptying the box shows nothing new; a box that is given text shows that text.
    m_result = text;
    // The kept text is still replaced when the new text is empty.
    if (!text.isEmpty() && onResult)
        onResult(text);
}

void HeadlessWorkbench::appendResultText(const QString &text)
{
    m_result += text;
    if (onResult)
        onResult(text);
}

void HeadlessWorkbench::setProgressVisible(bool visible)
{
    m_progressVisible = visible;
    progressChanged();
}

void HeadlessWorkbench::setProgressMaximum(int maximum)
{
    m_progressMaximum = maximum;
    progressChanged();
}

void HeadlessWorkbench::setProgressValue(int value)
{
    // The value is capped at the maximum in force now. For example, with a maximum of 100, a value
    // of 150 is kept as 100 even if the maximum is raised later.
    m_progressValue = qMin(value, m_progressMaximum);
    progressChanged();
}

void HeadlessWorkbench::progressChanged()
{
    if (onProgress)
        onProgress(m_progressValue, m_progressMaximum, m_progressVisible);
}

void HeadlessWorkbench::showMessage(const QString &text)
{
    m_messages.append(text);
    if (onMessage)
        onMessage(text);
}
