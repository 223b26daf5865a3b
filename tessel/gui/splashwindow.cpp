#include "splashwindow.h"

#include "formgeometry.h"
#include "formresources.h"
#include "guitexts.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>

namespace {

QLabel *placedLabel(const QString &name, const QString &text, QWidget *parent, QPoint at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(at);
    return label;
}

} // namespace

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twipsToPixels(6855), twipsToPixels(4545));
    setWindowIcon(FormResources::windowIcon());

    // The frame fills the window and draws its fixed dialog border.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fraMainFrame"));
    frame->setGeometry(rect());
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    QPalette background = frame->palette();
    background.setColor(QPalette::Window, QColor(224, 224, 224));
    frame->setPalette(background);
    frame->setAutoFillBackground(true);

    auto *logo = placedLabel(QStringLiteral("picLogo"), QString(), frame,
                             twipsRect(600, 720, 0, 0).topLeft());
    logo->setPixmap(FormResources::logo());
    logo->adjustSize();

    // Load handler: the application title and the version text.
    auto *product = placedLabel(QStringLiteral("lblProductName"), GuiTexts::ApplicationTitle,
                                frame, twipsRect(1320, 1920, 0, 0).topLeft());
    product->setFont(arialFont(60, true));
    QPalette blue = product->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 192));
    product->setPalette(blue);
    product->adjustSize();

    auto *version = placedLabel(QStringLiteral("lblVersion"), GuiTexts::versionText(), frame,
                                twipsRect(4920, 3960, 0, 0).topLeft());
    version->setFont(formFont(QStringLiteral("MS Sans Serif"), 12, true));
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->adjustSize();

    auto *notice = placedLabel(QStringLiteral("lblNotice"), FormResources::splashNotice(), frame,
                               twipsRect(120, 4200, 0, 0).topLeft());
    notice->adjustSize();
}

void SplashWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QScreen *shown = screen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(shown->availableGeometry().center());
        move(placed.topLeft());
    }
}
