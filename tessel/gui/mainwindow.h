#pragma once

#include "link/cancellation.h"
#include "tessel/core/workbench.h"

#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>

namespace Records {
class BackgroundUploader;
}
class CrLfTextBox;
class DeferredProgress;
class Dialogs;
class FaceButton;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class RegisterUtility;
class StatusPanels;

// frmMain, the register utility's main window. A humble view: it owns the widgets,
// forwards every button and menu click to the logic (RegisterUtility) and implements the
// Workbench through which the logic reads and writes the window. Modal questions go
// through Dialogs, so tests can answer them. The window owns the program's run: closing
// it ends the run, and the logic stops using the window from then on.
class MainWindow : public QMainWindow, public Workbench
{
    Q_OBJECT

public:
    explicit MainWindow(Dialogs &dialogs, QWidget *parent = nullptr);
    ~MainWindow() override;

    RegisterUtility &logic() { return *m_logic; }

    // The load handler: looks for the module while the window is still hidden.
    void load();

    // True once the window has closed (Exit or its close box): the program is ending.
    bool hasClosed() const { return m_run.isCancelled(); }

    // Workbench.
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void buildContextFrame(QWidget *form);
    void buildButtons(QWidget *form);
    void buildMenus();
    QAction *addCommand(QWidget *menu, const QString &name, const QString &caption,
                        std::function<void(RegisterUtility &)> handler);
    void showAbout();
    void closeOtherWindows();
    void showOperationControls();

    Dialogs &m_dialogs;
    Cancellation m_run;
    // Sends the loads' records to the line's server, when the settings name one.
    std::unique_ptr<Records::BackgroundUploader> m_uploader;
    std::unique_ptr<RegisterUtility> m_logic;

    CrLfTextBox *m_command = nullptr;      // Text1
    CrLfTextBox *m_result = nullptr;       // Text2
    QFrame *m_contextFrame = nullptr;      // Frame1
    QLineEdit *m_controller = nullptr;     // Text3
    QLineEdit *m_special = nullptr;        // Text4
    QLabel *m_controllerCaption = nullptr; // Label1
    QLabel *m_specialCaption = nullptr;    // Label2
    FaceButton *m_reset = nullptr;         // Command1
    FaceButton *m_execute = nullptr;       // Command2
    FaceButton *m_save = nullptr;          // Command3
    FaceButton *m_clear = nullptr;         // Command4
    FaceButton *m_load = nullptr;          // Command5
    FaceButton *m_validation = nullptr;    // Command6
    QProgressBar *m_progress = nullptr;    // ProgressBar1
    DeferredProgress *m_progressSteps = nullptr; // its value, shown between exchanges
    QLabel *m_commandCaption = nullptr;    // Label3
    QLabel *m_resultCaption = nullptr;     // Label5
    QLabel *m_banner = nullptr;            // Label4
    StatusPanels *m_status = nullptr;      // sbStatusBar

    QMenu *m_fileMenu = nullptr;     // mnuFile
    QMenu *m_generateMenu = nullptr; // GoDownLoad
    QAction *m_scanPort = nullptr;   // SCan_Port
    QAction *m_about = nullptr;      // mnuHelpAbout
    // Controls that start a module operation or change the script: disabled while busy.
    QList<QAction *> m_operationActions;
    QList<QWidget *> m_operationButtons;

    bool m_busy = false;
    bool m_loadEnabled = true;
};
