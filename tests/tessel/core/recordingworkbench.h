#pragma once

#include "tessel/core/workbench.h"
#include "tests/tessel/core/qstringprinter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The main window without widgets: every element is a plain member that tests read and
// set, modal messages are recorded instead of shown, and the modal questions take their
// answers from queues the test fills (an empty queue answers Cancel / an empty name).
class RecordingWorkbench : public Workbench
{
public:
    // Element state, as the window would show it.
    QString command;
    QString result;
    QString controller = QStringLiteral("B2");
    QString specialFunction = QStringLiteral("00");
    bool progressShown = false;
    int progressMax = 100;
    int progressVal = 0;
    // Every value the bar was given, in order (as it showed it).
    QList<int> progressHistory;
    QString status = QStringLiteral("Status");
    bool validationButton = false;
    bool commandLeftAligned = false;
    bool testLayout = false;
    QString commandCaption;
    QString resultCaption;
    QString bannerCaption;
    Rgb bannerText{0, 0, 192};
    Rgb bannerBackground{128, 255, 255};
    bool bannerVisible = false;
    bool loadButtonEnabled = true;
    bool busy = false;
    int busyChanges = 0;

    // What the modal boxes showed, in order.
    QStringList messages;
    QStringList questions;
    struct FileDialog
    {
        QString title;
        QString filter;
        QString preset;
        bool forSaving = false;
    };
    QList<FileDialog> fileDialogs;
    struct TextInput
    {
        QString title;
        QString prompt;
    };
    QList<TextInput> textInputs;

    // Scripted answers, taken from the front.
    QList<Answer> answers;
    QStringList fileNames;
    QStringList inputTexts;

    // Called inside a modal message, as an operator acting while it is up would.
    std::function<void(const QString &)> onMessage;
    // Counts calls made after the test said the window is gone.
    bool windowGone = false;
    mutable int callsAfterGone = 0;

    QString commandText() const override;
    void setCommandText(const QString &text) override;
    void appendCommandText(const QString &text) override;
    void setCommandLeftAligned() override;
    QString resultText() const override;
    void setResultText(const QString &text) override;
    void appendResultText(const QString &text) override;
    QString controllerText() const override;
    void setControllerText(const QString &text) override;
    QString specialFunctionText() const override;
    void setSpecialFunctionText(const QString &text) override;
    void setProgressVisible(bool visible) override;
    bool progressVisible() const override;
    void setProgressMaximum(int maximum) override;
    int progressMaximum() const override;
    void setProgressValue(int value) override;
    int progressValue() const override;
    void setStatusText(const QString &text) override;
    void setValidationButtonVisible(bool visible) override;
    bool validationButtonVisible() const override;
    void showTestLayout() override;
    void setCommandCaption(const QString &text) override;
    void setResultCaption(const QString &text) override;
    void setBanner(const QString &caption, Rgb text, Rgb background) override;
    void setBannerCaption(const QString &caption) override;
    void setBannerVisible(bool visible) override;
    void setLoadButtonEnabled(bool enabled) override;
    void setBusy(bool busy) override;
    void showMessage(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    QString askOpenFileName(const QString &title, const QString &filter) override;
    QString askSaveFileName(const QString &title, const QString &filter,
                            const QString &preset) override;
    QString askText(const QString &title, const QString &prompt) override;

private:
    void touched() const;
};
