#pragma once

#include <QDialog>

class Dialogs;

// frmAbout: the program's title, version, description and legal notice, shown modally
// over the main window, with OK and System Info.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    AboutWindow(Dialogs &dialogs, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startSysInfo();

    Dialogs &m_dialogs;
};
