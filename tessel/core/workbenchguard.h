#pragma once

#include "workbench.h"

// Stands between the logic and the window. When the program ends in the middle of an
// operation (the window closed during a wait), the operation still unwinds through its
// remaining steps; from detach() on, nothing it does reaches the window, which may be
// gone: writes are dropped, reads give empty text, and the modal questions get their
// neutral answer without being asked.
class WorkbenchGuard : public Workbench
{
public:
    explicit WorkbenchGuard(Workbench &window) : m_window(&window) {}

    void detach() { m_window = nullptr; }
    bool attached() const { return m_window != nullptr; }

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
    Workbench *m_window;
};
