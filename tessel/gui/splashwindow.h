#pragma once

#include <QWidget>

namespace TesselWindow {

// frmSplash: shown without a title bar, centred on the screen, while the program starts
// and looks for the module.
class SplashWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SplashWindow(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace TesselWindow
