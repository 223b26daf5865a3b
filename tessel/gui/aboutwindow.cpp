/*
 * Builds the About dialog in code as a fixed-size modal window, with each label, picture and
 * button given an object name and a rectangle in twips. A two-line etched separator is drawn by
 * child frames inside one holder widget. showEvent centres the dialog on the main window's frame
 * each time it is shown, and estimates the frame when the window manager has not yet added one.
 * The System Info button calls StartSysInfo, and a failure is reported through the Dialogs object
 * passed to the constructor, which must outlive the window.
 */
#include "tessel/gui/aboutwindow.h"

#include "tessel/gui/formresources.h"
#include "tessel/gui/guitexts.h"
#include "tessel/gui/systeminfo.h"
#include "windowhelpers/dialogs.h"
#include "windowhelpers/palettes.h"
#include "windowhelpers/placed.h"
#include "windowhelpers/twips.h"
#include "windowhelpers/windowframe.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace TesselWindow {

namespace {

// Creates a child frame filled with one colour at the rectangle given, in the parent's
// coordinates; the parent owns it.
QFrame *lineOf(QColor colour, QWidget *parent, QRect at)
{
    auto *line = new QFrame(parent);
    line->setGeometry(at);
    WindowHelpers::setBackground(line, colour);
    return line;
}

} // namespace

AboutWindow::AboutWindow(WindowHelpers::Dialogs &dialogs, QWidget *owner)
    : QDialog(owner, Qt::Dialog | WindowHelpers::FixedFormFrame), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(GuiTexts::aboutCaption());
    setModal(true);
    // The size is fixed and the frame flags offer no resize, so the twips layout below never has
    // to reflow.
    setFixedSize(WindowHelpers::twipsToPixels(5865), WindowHelpers::twipsToPixels(3465));

    auto *icon = WindowHelpers::placed(new QLabel(QString(), this), QStringLiteral("picIcon"),
                                       WindowHelpers::twipsRect(240, 240, 480, 480));
    icon->setPixmap(FormResources::picture());

    // Load handler: the application title and the version text.
    auto *title = WindowHelpers::placed(new QLabel(GuiTexts::ApplicationTitle, this),
                                        QStringLiteral("lblTitle"),
                                        WindowHelpers::twipsRect(1050, 240, 4092, 480));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    WindowHelpers::placed(new QLabel(GuiTexts::versionText(), this), QStringLiteral("lblVersion"),
                          WindowHelpers::twipsRect(1050, 780, 4092, 225));
    auto *description = WindowHelpers::placed(new QLabel(GuiTexts::AboutDescription, this),
                                              QStringLiteral("lblDescription"),
                                              WindowHelpers::twipsRect(450, 1125, 4935, 1170));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The etched separator: a grey line with a white line two pixels wide just below.
    auto *separator = new QWidget(this);
    separator->setObjectName(QStringLiteral("Line1"));
    const QRect grey(WindowHelpers::twipsToPixels(225), WindowHelpers::twipsToPixels(2430),
                     WindowHelpers::twipsToPixels(5657 - 225), 1);
    const QRect white(WindowHelpers::twipsToPixels(240), WindowHelpers::twipsToPixels(2445),
                      WindowHelpers::twipsToPixels(5657 - 240), 2);
    // The holder covers both lines: united() gives the smallest rectangle that contains them.
    separator->setGeometry(grey.united(white));
    // Both rectangles are in window coordinates, so subtracting the holder's position turns them
    // into the holder's own coordinates before the lines are made as its children.
    lineOf(QColor(128, 128, 128), separator, grey.translated(-separator->pos()));
    lineOf(QColor(255, 255, 255), separator, white.translated(-separator->pos()));

    auto *disclaimer = WindowHelpers::placed(new QLabel(FormResources::disclaimer(), this),
                                             QStringLiteral("lblDisclaimer"),
                                             WindowHelpers::twipsRect(255, 2625, 3870, 825));
    disclaimer->setWordWrap(true);
    disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = disclaimer->font();
    // Scales the inherited point size, so the notice stays 85 percent of whatever font the label
    // started with.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    disclaimer->setFont(small);

    // OK is the default button (Enter) and the cancel button (Escape closes the window).
    auto *ok = new QPushButton(GuiTexts::AboutOk, this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(WindowHelpers::twipsRect(4245, 2625, 1467, 345));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *sysInfo = new QPushButton(GuiTexts::AboutSysInfo, this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setGeometry(WindowHelpers::twipsRect(4260, 3075, 1452, 345));
    // Without this, System Info would take Enter while it has focus; OK stays the only button
    // Enter presses.
    sysInfo->setAutoDefault(false);
    connect(sysInfo, &QPushButton::clicked, this, &AboutWindow::startSysInfo);

    // OK has focus from the start, so Enter and Space act on it as soon as the window opens.
    ok->setFocus();
}

void AboutWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        // Centred frame on frame. Before it is first shown the window manager has not
        // framed this window yet: its frame is taken to be as wide as the main window's
        // (the same manager frames both), and move() then places the client area, which
        // sits inside that frame.
        const QWidget *main = owner->window();
        // Measures the main window's border on each side as the gap between its frame and its
        // client area.
        const QMargins frame(main->geometry().left() - main->frameGeometry().left(),
                             main->geometry().top() - main->frameGeometry().top(),
                             main->frameGeometry().right() - main->geometry().right(),
                             main->frameGeometry().bottom() - main->geometry().bottom());
        // Equal rectangles mean the window manager has not added a frame yet.
        const bool framed = frameGeometry() != geometry();
        QRect where = framed ? frameGeometry() : geometry().marginsAdded(frame);
        where.moveCenter(main->frameGeometry().center());
        // Example: a client of 391 by 231 with margins 8, 31, 8, 8 is estimated at 407 by 270.
        // Centred on a main frame centred at (500, 400), its frame starts near (297, 265).
        // Removing the margins moves the client area to about (305, 296).
        move(framed ? where.topLeft() : where.marginsRemoved(frame).topLeft());
    }
}

void AboutWindow::startSysInfo()
{
    // When StartSysInfo reports failure, a message box titled with the application title says that
    // system information is unavailable.
    if (!StartSysInfo())
        m_dialogs.message(this, GuiTexts::ApplicationTitle, GuiTexts::SysInfoUnavailable);
}

} // namespace TesselWindow
