#pragma once

#include "link/cancellation.h"
#include "ostrel/core/upgradeconsole.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTextEdit;

namespace Ostrel {
class MainSub;
}

namespace WindowHelpers {
class Dialogs;
}

namespace Records {
class BackgroundUploader;
}

namespace OstrelWindow {

class PickComboBox;

// The upgrade tool's one window. It owns the widgets, forwards the operator's actions to
// the tool's code module and draws the events the logic sends it (UpgradeConsole); the
// image file dialog answers the logic's one question (UpgradeQuestions) through Dialogs, so
// tests can answer it. Widgets keep the tool's control names as their object names
// (Combo1, Text1, Command1, Command2, Picture1, Picture2). The window owns the program's
// run: Exit and the close box end it, at once, even inside a wait or an update.
class Form1 : public QWidget, public Ostrel::UpgradeConsole, public Ostrel::UpgradeQuestions
{
    Q_OBJECT

public:
    explicit Form1(WindowHelpers::Dialogs &dialogs, QWidget *parent = nullptr);
    ~Form1() override;

    // The run the code module works in; it ends when the window closes.
    const Link::Cancellation &run() const { return m_run; }

    // Forwards the window's events to the code module from now on.
    void attach(Ostrel::MainSub &mainSub);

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

    WindowHelpers::Dialogs &m_dialogs;
    Link::Cancellation m_run;
    Ostrel::MainSub *m_mainSub = nullptr;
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

} // namespace OstrelWindow
