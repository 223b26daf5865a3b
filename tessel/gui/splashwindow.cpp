/*
 * Builds the frameless splash screen shown at start-up. It is a fixed-size window filled by a
 * raised panel holding the logo, the application title, the version text and a notice. Each item
 * is placed at a twips position with zero size and then sized to its content. When shown, the
 * window moves itself to the centre of its screen's available area.
 */
#include "tessel/gui/splashwindow.h"

#include "tessel/gui/formfonts.h"
#include "tessel/gui/formresources.h"
#include "tessel/gui/guitexts.h"
#include "windowhelpers/palettes.h"
#include "windowhelpers/placed.h"
#include "windowhelpers/twips.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>

namespace TesselWindow {

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(WindowHelpers::twipsToPixels(6855), WindowHelpers::twipsToPixels(4545));
    setWindowIcon(FormResources::windowIcon());

    // The frame fills the window and draws its fixed dialog border.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fraMainFrame"));
    // rect() is read after setFixedSize, so the frame covers the whole window.
    frame->setGeometry(rect());
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    WindowHelpers::setBackground(frame, QColor(224, 224, 224));

    // The zero size is replaced by adjustSize once the pixmap is set, so the label takes the
    // logo's own size.
    auto *logo = WindowHelpers::placed(new QLabel(QString(), frame), QStringLiteral("picLogo"),
                                       WindowHelpers::twipsRect(600, 720, 0, 0));
    logo->setPixmap(FormResources::logo());
    logo->adjustSize();

    // Load handler: the application title and the version text.
    auto *product = WindowHelpers::placed(new QLabel(GuiTexts::ApplicationTitle, frame),
                                          QStringLiteral("lblProductName"),
                                          WindowHelpers::twipsRect(1320, 1920, 0, 0));
    product->setFont(arialFont(60, true));
    WindowHelpers::setTextColour(product, QColor(0, 0, 192));
    product->adjustSize();

    auto *version = WindowHelpers::placed(new QLabel(GuiTexts::versionText(), frame),
                                          QStringLiteral("lblVersion"),
                                          WindowHelpers::twipsRect(4920, 3960, 0, 0));
    version->setFont(formFont(QStringLiteral("MS Sans Serif"), 12, true));
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->adjustSize();

    auto *notice = WindowHelpers::placed(new QLabel(FormResources::splashNotice(), frame),
                                         QStringLiteral("lblNotice"),
                                         WindowHelpers::twipsRect(120, 4200, 0, 0));
    notice->adjustSize();
}

void SplashWindow::showEvent(QShowEvent *event)
{
    // The base handling runs first. The centring below then works on the window's settled
    // geometry.
    QWidget::showEvent(event);
    // When no screen is known, the window stays where it was placed.
    if (QScreen *shown = screen()) {
        // Frame geometry is centred rather than the client area, so any outer frame is counted.
        // Using the available geometry leaves out areas such as taskbars.
        QRect where = frameGeometry();
        where.moveCenter(shown->availableGeometry().center());
        move(where.topLeft());
    }
}

} // namespace TesselWindow
