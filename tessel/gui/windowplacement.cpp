/*
 * Writes the main window's outer position and size, converted from pixels to twips, as text into
 * the per-user settings store.
 */
#include "tessel/gui/windowplacement.h"

#include "tessel/gui/guitexts.h"
#include "windowhelpers/twips.h"

#include <QSettings>
#include <QWidget>

namespace TesselWindow {

void saveWindowPlacement(const QWidget &window)
{
    // frameGeometry includes the title bar and borders, which geometry leaves out.
    const QRect outer = window.frameGeometry();
    QSettings store(QStringLiteral("Holvar"), GuiTexts::ApplicationTitle);
    store.beginGroup(QStringLiteral("Settings"));
    store.setValue(QStringLiteral("MainLeft"),
                   QString::number(WindowHelpers::pixelsToTwips(outer.left())));
    store.setValue(QStringLiteral("MainTop"),
                   QString::number(WindowHelpers::pixelsToTwips(outer.top())));
    store.setValue(QStringLiteral("MainWidth"),
                   QString::number(WindowHelpers::pixelsToTwips(outer.width())));
    store.setValue(QStringLiteral("MainHeight"),
                   QString::number(WindowHelpers::pixelsToTwips(outer.height())));
    store.endGroup();
    // sync writes the values at once, so they are stored even if the program ends right after.
    store.sync();
}

} // namespace TesselWindow
