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
// the tool's code module and shows what the logic tells it through UpgradeConsole.
// Widgets keep the tool's control names as their object names (Combo1, Text1, Command1,
// Command2, Picture1, Picture2). The window owns the program's run: Exit and the close box
// end it, at once, even inside a wait or an update. The image file dialog goes through
// Dialogs, so tests can answer it.
class Form1 : public QWidget, public UpgradeConsole
{
    Q_OBJECT

public:
    explicit Form1(Dialogs &dialogs, QWidget *parent = nullptr);
    ~Form1() override;

    // The run the code module works in; it ends when the window closes.
    const Cancellation &run() const { return m_run; }

    // Forwards the window's events to the code module from now on.
    void attach(MainSub &mainSub);

    void showWindow() override;
    void setCaption(const QString &caption) override;

    QString messageText() const override;
    void setMessageText(const QString &text) override;
    void appendMessageText(const QString &text) override;
    void setMessageAlignment(Alignment alignment) override;
    void setMessageFontSize(int points) override;
    void setMessageTextColour(int red, int green, int blue) override;
    void repaintMessage() override;

    void addSelectorItem(const QString &item) override;
    QString selectorText() const override;
    void setSelectorText(const QString &text) override;
    void repaintSelector() override;

    void setUpdateButtonEnabled(bool enabled) override;
    void focusUpdateButton() override;

    void setPictureVisible(Picture picture, bool visible) override;
    void setPictureBackground(Picture picture, int red, int green, int blue) override;

    QString askOpenFileName(const QString &filter, int filterIndex) override;
    void showMessage(const QString &text) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *pictureLabel(Picture picture) const;

    Dialogs &m_dialogs;
    Cancellation m_run;
    MainSub *m_mainSub = nullptr;
    // Sends the updates' records to the line's server, when the settings name one.
    std::unique_ptr<Records::BackgroundUploader> m_uploader;
    PickComboBox *m_combo1;
    QTextEdit *m_text1;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QLabel *m_picture1;
    QLabel *m_picture2;
};
