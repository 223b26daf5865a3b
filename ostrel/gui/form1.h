#pragma once

#include "link/cancellation.h"
#include "ostrel/core/upgradeconsole.h"

#include <QWidget>
#include <memory>

namespace Records {
class BackgroundUploader;
}
class Dialogs;
class MainSub;
class PickComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

// The upgrade tool's one window. It owns the widgets, forwards the operator's actions to
// the tool's code module and draws the events the logic sends it (UpgradeConsole); the
// image file dialog answers the logic's one question (UpgradeQuestions) through Dialogs, so
// tests can answer it. Widgets keep the tool's control names as their object names
// (Combo1, Text1, Command1, Command2, Picture1, Picture2). The window owns the program's
// run: Exit and the close box end it, at once, even inside a wait or an update.
class Form1 : public QWidget, public UpgradeConsole, public UpgradeQuestions
{
    Q_OBJECT

public:
    explicit Form1(Dialogs &dialogs, QWidget *parent = nullptr);
    ~Form1() override;

    // The run the code module works in; it ends when the window closes.
    const Cancellation &run() const { return m_run; }

    // Forwards the window's events to the code module from now on.
    void attach(MainSub &mainSub);

    // The message box's text, with the line ends the logic wrote.
    QString messageText() const;

    void busy(Activity activity) override;
    void log(const QString &text) override;
    void phaseEnded(const Records::Phase &phase) override;
    void verdict(Records::Verdict verdict) override;
    void portFound(int com) override;
    void message(MessageKind kind, const QString &text) override;

    QString updateImage() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The window's load: caption, pass picture, the selector's list, the welcome layout.
    void load();
    // Shows the picture on a white background.
    void showPicture(QLabel *picture);

    Dialogs &m_dialogs;
    Cancellation m_run;
    MainSub *m_mainSub = nullptr;
    // Sends the updates' records to the line's server, when the settings name one.
    std::unique_ptr<Records::BackgroundUploader> m_uploader;
    bool m_startingUp = false;
    PickComboBox *m_combo1;
    QTextEdit *m_text1;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QLabel *m_picture1;
    QLabel *m_picture2;
};
