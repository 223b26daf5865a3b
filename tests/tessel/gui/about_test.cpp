/*
 * Checks the About window, built on the WindowTest fixture's dialog service and main window. It
 * must be a fixed-size modal child with its labels and buttons at given twip positions. It must
 * close on Enter and on Escape, and report System Info as unavailable where there is no registry.
 * It must also open from the Help menu centred on the main window.
 */
#include "tessel/gui/aboutwindow.h"
#include "tests/tessel/gui/windowfixture.h"
#include "windowhelpers/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace TesselWindow;
using namespace WindowHelpers;

TEST_F(WindowTest, AboutWindowShowsTitleVersionDescriptionAndButtons)
{
    AboutWindow about(dialogs, &window);
    EXPECT_EQ(about.objectName(), "frmAbout");
    EXPECT_EQ(about.windowTitle(), "About Tessel");
    EXPECT_TRUE(about.isModal());
    EXPECT_EQ(about.parentWidget(), &window);
    EXPECT_EQ(about.size(), QSize(391, 231));
    // Equal minimum and maximum sizes keep the window at 391 by 231.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    struct Row
    {
        const char *name;
        QRect geometry;
        const char *text; // nullptr: not checked
    };
    // Geometry is given in twips, as the form lays it out, and converted with twipsRect before
    // comparing.
    const Row rows[] = {
        {"lblTitle", twipsRect(1050, 240, 4092, 480), "Tessel"},
        {"lblVersion", twipsRect(1050, 780, 4092, 225), "Version 3.1.5"},
        {"lblDescription", twipsRect(450, 1125, 4935, 1170),
         "Tessel is a text based engineering utility for examining and modification of "
         "functional registers of the Holvar family of Class D audio processors. Enter  "
         "FILE>NEW for a list of valid commands."},
        {"lblDisclaimer", twipsRect(255, 2625, 3870, 825), nullptr},
        {"cmdOK", twipsRect(4245, 2625, 1467, 345), "OK"},
        {"cmdSysInfo", twipsRect(4260, 3075, 1452, 345), "&System Info..."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget *widget = about.findChild<QWidget *>(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), row.geometry);
        // Anything that is not a label is read as a button, so each row must name a QLabel or a
        // QAbstractButton.
        const QString text = qobject_cast<QLabel *>(widget)
                                 ? static_cast<QLabel *>(widget)->text()
                                 : static_cast<QAbstractButton *>(widget)->text();
        if (row.text) {
            EXPECT_EQ(text, QString::fromLatin1(row.text));
        } else {
            // For the disclaimer, only non-empty text is required.
            EXPECT_FALSE(text.isEmpty());
        }
    }
    auto *icon = about.findChild<QLabel *>("picIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(icon->pos(), QPoint(16, 16));
    EXPECT_TRUE(about.findChild<QPushButton *>("cmdOK")->isDefault());

    // The etched separator: grey above, white two pixels wide below.
    about.show();
    const QImage drawn = about.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(100, 162), QColor(128, 128, 128));
    EXPECT_EQ(drawn.pixelColor(100, 163), QColor(255, 255, 255));
    EXPECT_EQ(drawn.pixelColor(100, 164), QColor(255, 255, 255));
}

TEST_F(WindowTest, AboutWindowClosesWithEnterAndEscape)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A new window for each key, since the first key closes the one shown.
        AboutWindow about(dialogs, &window);
        about.show();
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible()) << key;
    }
}

TEST_F(WindowTest, SystemInfoTellsItIsUnavailableWithoutTheRegistry)
{
    AboutWindow about(dialogs, &window);
    about.findChild<QPushButton *>("cmdSysInfo")->click();
#ifndef Q_OS_WIN
    // On Windows the click is made but nothing is checked.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].kind, "message");
    EXPECT_EQ(dialogs.asked[0].title, "Tessel");
    EXPECT_EQ(dialogs.asked[0].text, "System Information Is Unavailable At This Time");
#endif
}

// The About menu shows the window modally, owned by and centred on the main window.
TEST_F(WindowTest, AboutMenuShowsTheWindowOverTheMainWindow)
{
    window.show();
    window.move(100, 80);
    QDialog *shown = nullptr;
    QPoint centre;
    // The hook runs when the menu shows the dialog modally; it shows the dialog to learn its frame
    // geometry, checks it and closes it before returning.
    dialogs.onModal = [&](QDialog &dialog) {
        shown = &dialog;
        dialog.show();
        centre = dialog.frameGeometry().center();
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_EQ(dialog.objectName(), "frmAbout");
        dialog.close();
    };
    window.findChild<QAction *>("mnuHelpAbout")->trigger();
    ASSERT_NE(shown, nullptr);
    // A distance of up to 2 pixels allows for rounding when the dialog is centred.
    EXPECT_LE((centre - window.frameGeometry().center()).manhattanLength(), 2);
}
