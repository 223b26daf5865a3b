/*
 * Implements the window-free front end. display() builds on first use a RegisterDisplay bound to
 * this recorder and its own run. watch() connects every display signal to a small lambda that
 * writes the signal's values into the public members the tests read. The Questions overrides log
 * each question or dialog and hand back the next scripted answer. Every event and every question
 * passes through touched(), which counts what arrives after a test has set windowGone.
 */
#include "tests/tessel/core/sessionrecorder.h"

using namespace Tessel;

void SessionRecorder::touched()
{
    // Counts only while windowGone is set; before that, touched does nothing.
    if (windowGone)
        ++callsAfterGone;
}

RegisterDisplay &SessionRecorder::display()
{
    // Made and watched only once, so repeated calls return the same display without connecting its
    // signals again; a second connection would apply every event twice and double each appended
    // text.
    if (!m_display) {
        m_display = std::make_unique<RegisterDisplay>(*this, m_run);
        watch(*m_display);
    }
    return *m_display;
}

void SessionRecorder::watch(const RegisterDisplay &display)
{
    // Every event is one call on the front end.
    const auto draw = [this](auto change) {
        return [this, change](const auto &...values) {
            touched();
            change(values...);
        };
    };
    QObject::connect(&display, &RegisterDisplay::logAppended,
                     draw([this](const QString &text) { result += text; }));
    QObject::connect(&display, &RegisterDisplay::logReplaced,
                     draw([this](const QString &text) { result = text; }));
    QObject::connect(&display, &RegisterDisplay::scriptAppended,
                     draw([this](const QString &text) { command += text; }));
    QObject::connect(&display, &RegisterDisplay::scriptReplaced,
                     draw([this](const QString &text) { command = text; }));
    QObject::connect(&display, &RegisterDisplay::scriptAlignedLeft,
                     draw([this] { commandLeftAligned = true; }));
    QObject::connect(&display, &RegisterDisplay::contextChanged,
                     draw([this](const QString &newController, const QString &newFunction) {
                         controller = newController;
                         specialFunction = newFunction;
                     }));
    QObject::connect(&display, &RegisterDisplay::progressChanged,
                     draw([this](const Progress &progress, Progress::Part changed) {
                         drawProgress(progress, changed);
                     }));
    QObject::connect(&display, &RegisterDisplay::statusChanged,
                     draw([this](const QString &text) { status = text; }));
    QObject::connect(&display, &RegisterDisplay::validationErrorChanged,
                     draw([this](bool shown) { validationButton = shown; }));
    QObject::connect(&display, &RegisterDisplay::testLayoutShown,
                     draw([this](const QString &configFile) {
                         testLayout = true;
                         commandCaption = configFile;
                         resultCaption.clear();
                     }));
    QObject::connect(&display, &RegisterDisplay::bannerChanged,
                     draw([this](const Banner &banner) { drawBanner(banner); }));
    QObject::connect(&display, &RegisterDisplay::loadEnabledChanged,
                     draw([this](bool enabled) { loadButtonEnabled = enabled; }));
    QObject::connect(&display, &RegisterDisplay::busyChanged, draw([this](bool isBusy) {
        busy = isBusy;
        // busyChanges grows on every signal, including one that repeats the current state.
        ++busyChanges;
    }));
    QObject::connect(
        &display, &RegisterDisplay::message,
        draw([this](const QString &text, MessageKind kind) { showMessage(text, kind); }));
    QObject::connect(&display, &RegisterDisplay::checked,
                     draw([this](const RegisterCheck &check) { checks.append(check); }));
}

void SessionRecorder::drawProgress(const Progress &progress, Progress::Part changed)
{
    progressShown = progress.visible;
    progressMax = progress.maximum;
    progressVal = progress.value;
    // Every part is copied each time, but the history grows only when the value changed, so a new
    // maximum or a show or hide adds no entry.
    if (changed == Progress::Part::Value)
        progressHistory.append(progressVal);
}

void SessionRecorder::drawBanner(const Banner &banner)
{
    bannerCaption = banner.caption;
    bannerText = banner.text;
    bannerBackground = banner.background;
    bannerVisible = banner.visible;
}

void SessionRecorder::showMessage(const QString &text, MessageKind kind)
{
    messages.append(text);
    messageKinds.append(kind);
    // The callback runs after the message is recorded, so it already finds that message in
    // messages.
    if (onMessage)
        onMessage(text);
}

Questions::Answer SessionRecorder::yesNoCancel(const QString &text)
{
    touched();
    questions.append(text);
    // Answers are taken from the front; once the queue is empty, every question answers Cancel.
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
}

QString SessionRecorder::openFileName(const QString &title, const QString &filter)
{
    touched();
    // Open dialogs are recorded with an empty preset and forSaving false, which tells them apart
    // from save dialogs.
    fileDialogs.append({title, filter, QString(), false});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString SessionRecorder::saveFileName(const QString &title, const QString &filter,
                                      const QString &preset)
{
    touched();
    fileDialogs.append({title, filter, preset, true});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString SessionRecorder::text(const QString &title, const QString &prompt)
{
    touched();
    textInputs.append({title, prompt});
    return inputTexts.isEmpty() ? QString() : inputTexts.takeFirst();
}
