#pragma once

#include "link/cancellation.h"
#include "tessel/core/questions.h"
#include "tessel/core/registerdisplay.h"

#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;

namespace Tessel {
class RegisterUtility;
}

namespace WindowHelpers {
class CrLfTextBox;
class Dialogs;
} // namespace WindowHelpers

namespace Records {
class BackgroundUploader;
}

namespace TesselWindow {

class DeferredProgress;
class FaceButton;
class StatusPanels;

// frmMain, the register utility's main window. A humble view: it owns the widgets,
// hands every button and menu click to the session (RegisterUtility) with the operator's
// input it takes (the command box's script, an edit of a context box), draws the
// session's display events, and answers its modal questions through Dialogs, so tests
// can answer them. The window owns the program's run: closing it ends the run, and the
// session tells and asks nothing more from then on.
class MainWindow : public QMainWindow, private Tessel::Questions
{
    Q_OBJECT

public:
    explicit MainWindow(WindowHelpers::Dialogs &dialogs, QWidget *parent = nullptr);
    ~MainWindow() override;

    Tessel::RegisterUtility &logic() { return *m_logic; }

    // The load handler: looks for the module while the window is still hidden.
    void load();

    // True once the window has closed (Exit or its close box): the program is ending.
    bool hasClosed() const { return m_run.isCancelled(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Questions, asked with the window's dialogs.
    Answer yesNoCancel(const QString &text) override;
    QString openFileName(const QString &title, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &filter,
                         const QString &preset) override;
    QString text(const QString &title, const QString &prompt) override;

    void buildForm();
    void buildContextFrame(QWidget *form);
    void buildButtons(QWidget *form);
    void buildMenus();
    QAction *addCommand(QWidget *menu, const QString &name, const QString &caption,
                        std::function<void(Tessel::RegisterUtility &)> handler);
    // The session's display, drawn into the widgets.
    void drawSession();
    void drawContext(const QString &controller, const QString &specialFunction);
    void drawProgress(const Tessel::Progress &progress, Tessel::Progress::Part changed);
    void drawTestLayout(const QString &configFile);
    void drawBanner(const Tessel::Banner &banner);
    void showMessage(const QString &text);
    // The command box's script as the operator left it, for the operation that takes it.
    QString script() const;
    void showAbout();
    void closeOtherWindows();
    void showOperationControls();

    WindowHelpers::Dialogs &m_dialogs;
    Link::Cancellation m_run;
    // Sends the loads' records to the line's server, when the settings name one.
    std::unique_ptr<Records::BackgroundUploader> m_uploader;
    std::unique_ptr<Tessel::RegisterUtility> m_logic;

    WindowHelpers::CrLfTextBox *m_command = nullptr; // Text1
    WindowHelpers::CrLfTextBox *m_result = nullptr;  // Text2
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

} // namespace TesselWindow
