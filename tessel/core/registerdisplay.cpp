/*
 * Keeps what a register session shows and turns each change into a signal for its front ends,
 * gated on the run's cancellation. The state members (log, progress, banner, validation flag) are
 * updated every time, so log(), progress() and banner() stay right after the run ends; only the
 * signals and the questions stop. Log text also goes to the run observer, which starts as the none
 * observer.
 */
#include "tessel/core/registerdisplay.h"

#include "link/cancellation.h"

namespace Tessel {

RegisterDisplay::RegisterDisplay(Questions &questions, const Link::Cancellation &run)
    : m_questions(questions), m_run(run)
{}

bool RegisterDisplay::live() const
{
    return !m_run.isCancelled();
}

// The observer hears every non-empty piece even after the run has ended, so the record stays whole
// when the window has gone.
void RegisterDisplay::appendLog(const QString &text)
{
    m_log += text;
    if (!text.isEmpty())
        m_logObserver->logWritten(text);
    if (live())
        emit logAppended(text);
}

void RegisterDisplay::replaceLog(const QString &text)
{
    m_log = text;
    // A box given new text starts nothing new in the record: the text given is what
    // comes next in it.
    if (!text.isEmpty())
        m_logObserver->logWritten(text);
    if (live())
        emit logReplaced(text);
}

void RegisterDisplay::appendScript(const QString &text)
{
    if (live())
        emit scriptAppended(text);
}

void RegisterDisplay::replaceScript(const QString &text)
{
    if (live())
        emit scriptReplaced(text);
}

void RegisterDisplay::alignScriptLeft()
{
    if (live())
        emit scriptAlignedLeft();
}

void RegisterDisplay::showContext(const QString &controller, const QString &specialFunction)
{
    if (live())
        emit contextChanged(controller, specialFunction);
}

void RegisterDisplay::progressPartChanged(Progress::Part part)
{
    if (live())
        emit progressChanged(m_progress, part);
}

void RegisterDisplay::setProgressVisible(bool visible)
{
    m_progress.visible = visible;
    progressPartChanged(Progress::Part::Visible);
}

// A negative maximum becomes 0. A value of 60 under a new maximum of 40 becomes 40, and the event
// carries the whole Progress with Maximum as the part.
void RegisterDisplay::setProgressMaximum(int maximum)
{
    m_progress.maximum = qMax(0, maximum);
    // The bar keeps its value, at the new maximum at most.
    m_progress.value = qBound(0, m_progress.value, m_progress.maximum);
    progressPartChanged(Progress::Part::Maximum);
}

void RegisterDisplay::setProgressValue(int value)
{
    // The value is clamped the same way: -5 becomes 0, and 90 under a maximum of 80 becomes 80.
    m_progress.value = qBound(0, value, m_progress.maximum);
    progressPartChanged(Progress::Part::Value);
}

void RegisterDisplay::setStatus(const QString &text)
{
    if (live())
        emit statusChanged(text);
}

void RegisterDisplay::showValidationError(bool shown)
{
    m_validationError = shown;
    if (live())
        emit validationErrorChanged(shown);
}

void RegisterDisplay::showTestLayout(const QString &configFile)
{
    if (live())
        emit testLayoutShown(configFile);
}

// Each banner setter emits the whole banner, so a front end redraws caption and colours together.
void RegisterDisplay::setBanner(const QString &caption, Rgb text, Rgb background)
{
    m_banner.caption = caption;
    m_banner.text = text;
    m_banner.background = background;
    if (live())
        emit bannerChanged(m_banner);
}

void RegisterDisplay::setBannerCaption(const QString &caption)
{
    m_banner.caption = caption;
    if (live())
        emit bannerChanged(m_banner);
}

void RegisterDisplay::setBannerVisible(bool visible)
{
    m_banner.visible = visible;
    if (live())
        emit bannerChanged(m_banner);
}

void RegisterDisplay::setLoadEnabled(bool enabled)
{
    if (live())
        emit loadEnabledChanged(enabled);
}

void RegisterDisplay::setBusy(bool busy)
{
    if (live())
        emit busyChanged(busy);
}

void RegisterDisplay::showMessage(const QString &text, MessageKind kind)
{
    if (live())
        emit message(text, kind);
}

void RegisterDisplay::reportCheck(const RegisterCheck &check)
{
    if (live())
        emit checked(check);
}

Questions::Answer RegisterDisplay::askYesNoCancel(const QString &text)
{
    // After the run has ended no dialog opens: the answer is Cancel, and the file and text
    // questions return an empty string, which callers read as a cancelled dialog.
    return live() ? m_questions.yesNoCancel(text) : Questions::Answer::Cancel;
}

QString RegisterDisplay::askOpenFileName(const QString &title, const QString &filter)
{
    return live() ? m_questions.openFileName(title, filter) : QString();
}

QString RegisterDisplay::askSaveFileName(const QString &title, const QString &filter,
                                         const QString &preset)
{
    return live() ? m_questions.saveFileName(title, filter, preset) : QString();
}

QString RegisterDisplay::askText(const QString &title, const QString &prompt)
{
    return live() ? m_questions.text(title, prompt) : QString();
}

} // namespace Tessel
