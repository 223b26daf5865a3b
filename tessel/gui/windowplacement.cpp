#include "tessel/gui/windowplacement.h"

#include "tessel/gui/guitexts.h"
#include "windowhelpers/twips.h"

#include <QSettings>
#include <QWidget>

void saveWindowPlacement(const QWidget &window)
{
    const QRect outer = window.frameGeometry();
    QSettings store(QStringLiteral("Holvar"), GuiTexts::ApplicationTitle);
    store.beginGroup(QStringLiteral("Settings"));
    store.setValue(QStringLiteral("MainLeft"), QString::number(pixelsToTwips(outer.left())));
    store.setValue(QStringLiteral("MainTop"), QString::number(pixelsToTwips(outer.top())));
    store.setValue(QStringLiteral("MainWidth"), QString::number(pixelsToTwips(outer.width())));
    store.setValue(QStringLiteral("MainHeight"), QString::number(pixelsToTwips(outer.height())));
    store.endGroup();
    store.sync();
}
