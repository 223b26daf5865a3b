/*
 * Implements the widget-free workbench: each override first calls touched and then reads or writes
 * the public member that the tests inspect. This lets a test count any call made after it sets
 * windowGone. The progress setters clamp their values the way a bar would. The modal questions and
 * file dialogs record what they were asked, then take their answer from the front of a queue the
 * test fills. An empty queue answers Cancel or an empty string.
 */
#include "tests/tessel/core/recordingworkbench.h"

// Because touched is const and callsAfterGone is mutable, getters are counted as well as setters.
void RecordingWorkbench::touched() const
{
    if (windowGone)
        ++callsAfterGone;
}

QString RecordingWorkbench::commandText() const
{
    touched();
    return command;
}

void RecordingWorkbench::setCommandText(const QString &text)
{
    touched();
    command = text;
}

void RecordingWorkbench::appendCommandText(const QString &text)
{
    touched();
    command += text;
}

void RecordingWorkbench::setCommandLeftAligned()
{
    touched();
    commandLeftAligned = true;
}

QString RecordingWorkbench::resultText() const
{
    touched();
    return result;
}

void RecordingWorkbench::setResultText(const QString &text)
{
    touched();
    result = text;
}

void RecordingWorkbench::appendResultText(const QString &text)
{
    touched();
    result += text;
}

QString RecordingWorkbench::controllerText() const
{
    touched();
    return controller;
}

void RecordingWorkbench::setControllerText(const QString &text)
{
    touched();
    controller = text;
}

QString RecordingWorkbench::specialFunctionText() const
{
    touched();
    return specialFunction;
}

void RecordingWorkbench::setSpecialFunctionText(const QString &text)
{
    touched();
    specialFunction = text;
}

void RecordingWorkbench::setProgressVisible(bool visible)
{
    touched();
    progressShown = visible;
}

bool RecordingWorkbench::progressVisible() const
{
    touched();
    return progressShown;
}

void RecordingWorkbench::setProgressMaximum(int maximum)
{
    touched();
    progressMax = maximum;
    // Lowering the maximum also pulls the current value down: with value 80, setting the maximum
    // to 40 leaves 40. This is not added to progressHistory.
    progressVal = qMin(progressVal, maximum);
}

int RecordingWorkbench::progressMaximum() const
{
    touched();
    return progressMax;
}

void RecordingWorkbench::setProgressValue(int value)
{
    touched();
    // The value is clamped to the range 0 to progressMax before it is logged: with maximum 80, a
    // value of 90 is stored and logged as 80.
    progressVal = qBound(0, value, progressMax);
    progressHistory.append(progressVal);
}

int RecordingWorkbench::progressValue() const
{
    touched();
    return progressVal;
}

void RecordingWorkbench::setStatusText(const QString &text)
{
    touched();
    status = text;
}

void RecordingWorkbench::setValidationButtonVisible(bool visible)
{
    touched();
    validationButton = visible;
}

bool RecordingWorkbench::validationButtonVisible() const
{
    touched();
    return validationButton;
}

void RecordingWorkbench::showTestLayout()
{
    touched();
    testLayout = true;
}

void RecordingWorkbench::setCommandCaption(const QString &text)
{
    touched();
    commandCaption = text;
}

void RecordingWorkbench::setResultCaption(const QString &text)
{
    touched();
    resultCaption = text;
}

void RecordingWorkbench::setBanner(const QString &caption, Rgb text, Rgb background)
{
    touched();
    bannerCaption = caption;
    bannerText = text;
    bannerBackground = background;
}

void RecordingWorkbench::setBannerCaption(const QString &caption)
{
    touched();
    bannerCaption = caption;
}

void RecordingWorkbench::setBannerVisible(bool visible)
{
    touched();
    bannerVisible = visible;
}

void RecordingWorkbench::setLoadButtonEnabled(bool enabled)
{
    touched();
    loadButtonEnabled = enabled;
}

void RecordingWorkbench::setBusy(bool isBusy)
{
    touched();
    busy = isBusy;
    // The counter goes up on every call, even when the busy value does not change.
    ++busyChanges;
}

void RecordingWorkbench::showMessage(const QString &text)
{
    touched();
    messages.append(text);
    // The text is in messages before the callback runs, so the callback can already see it there.
    if (onMessage)
        onMessage(text);
}

Workbench::Answer RecordingWorkbench::askYesNoCancel(const QString &text)
{
    touched();
    questions.append(text);
    // An empty answers queue gives Cancel.
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
}

QString RecordingWorkbench::askOpenFileName(const QString &title, const QString &filter)
{
    touched();
    // Open dialogs are recorded with no preset and forSaving set to false.
    fileDialogs.append({title, filter, QString(), false});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString RecordingWorkbench::askSaveFileName(const QString &title, const QString &filter,
                                            const QString &preset)
{
    touched();
    // Open and save dialogs draw from the same fileNames queue, so the order of the calls decides
    // which name each dialog gets.
    fileDialogs.append({title, filter, preset, true});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString RecordingWorkbench::askText(const QString &title, const QString &prompt)
{
    touched();
    textInputs.append({title, prompt});
    // An empty inputTexts queue answers with an empty string, as a dismissed prompt would.
    return inputTexts.isEmpty() ? QString() : inputTexts.takeFirst();
}
