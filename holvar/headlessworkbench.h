#pragma once

#include "tessel/core/workbench.h"

#include <QString>
#include <QStringList>
#include <functional>

// The register utility's main window without a window. The boxes are plain texts; what
// the logic appends to the result box is handed on as it comes (to standard output, or
// to the JSON record), and the modal questions take the answers the command line gave:
// the file named on it for a file dialog, Yes for "Are you Sure".
class HeadlessWorkbench : public Workbench
{
public:
    HeadlessWorkbench();

    // Text appended to (or put into) the result box, its line ends as the logic wrote them.
    std::function<void(const QString &text)> onResult;
    // A modal message box's text.
    std::function<void(const QString &text)> onMessage;
    // The progress bar moved (value against maximum) or was hidden (visible false).
    std::function<void(int value, int maximum, bool visible)> onProgress;

    // The answers to the file dialogs.
    QString openFileAnswer;
    QString saveFileAnswer;

    QStringList messages() const { return m_messages; }
    QString statusText() const { return m_status; }
    QString bannerCaption() const { return m_bannerCaption; }

    QString commandText() const override { return m_command; }
    void setCommandText(const QString &text) override { m_command = text; }
    void appendCommandText(const QString &text) override { m_command += text; }
    void setCommandLeftAligned() override {}

    QString resultText() const override { return m_result; }
    void setResultText(const QString &text) override;
    void appendResultText(const QString &text) override;

    QString controllerText() const override { return m_controller; }
    void setControllerText(const QString &text) override { m_controller = text; }
    QString specialFunctionText() const override { return m_specialFunction; }
    void setSpecialFunctionText(const QString &text) override { m_specialFunction = text; }

    void setProgressVisible(bool visible) override;
    bool progressVisible() const override { return m_progressVisible; }
    void setProgressMaximum(int maximum) override;
    int progressMaximum() const override { return m_progressMaximum; }
    void setProgressValue(int value) override;
    int progressValue() const override { return m_progressValue; }

    void setStatusText(const QString &text) override { m_status = text; }
    void setValidationButtonVisible(bool visible) override { m_validationButton = visible; }
    bool validationButtonVisible() const override { return m_validationButton; }

    void showTestLayout() override {}
    void setCommandCaption(const QString &) override {}
    void setResultCaption(const QString &) override {}
    void setBanner(const QString &caption, Rgb, Rgb) override { m_bannerCaption = caption; }
    void setBannerCaption(const QString &caption) override { m_bannerCaption = caption; }
    void setBannerVisible(bool) override {}
    void setLoadButtonEnabled(bool) override {}
    void setBusy(bool) override {}

    void showMessage(const QString &text) override;
    Answer askYesNoCancel(const QString &) override { return Answer::Yes; }
    QString askOpenFileName(const QString &, const QString &) override { return openFileAnswer; }
    QString askSaveFileName(const QString &, const QString &, const QString &) override
    {
        return saveFileAnswer;
    }
    QString askText(const QString &, const QString &) override { return QString(); }

private:
    void progressChanged();

    QString m_command;
    QString m_result;
    QString m_controller;
    QString m_specialFunction;
    QString m_status;
    QString m_bannerCaption;
    QStringList m_messages;
    bool m_progressVisible = false;
    int m_progressMaximum = 100;
    int m_progressValue = 0;
    bool m_validationButton = false;
};
