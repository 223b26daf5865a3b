#pragma once

#include <QWidget>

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
