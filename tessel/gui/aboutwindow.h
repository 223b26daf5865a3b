#pragma once

#include <QDialog>

namespace WindowHelpers {
class Dialogs;
}

namespace TesselWindow {

// frmAbout: the program's title, version, description and legal notice, shown modally
// over the main window, with OK and System Info.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    AboutWindow(WindowHelpers::Dialogs &dialogs, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startSysInfo();

    WindowHelpers::Dialogs &m_dialogs;
};

} // namespace TesselWindow
