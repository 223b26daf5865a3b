/*
 * Checks the main window against what its form describes: each element's place, caption, font,
 * colours and visibility, the fixed frame, the menus, and the status bar. It also checks how the
 * window reacts through display(): the progress value, the busy state, the test layout, and how
 * menu commands reach the logic through the recorded dialogs. Every test runs in the WindowTest
 * fixture, which provides window, element(), action(), display() and dialogs. Two local helpers
 * read a caption from whichever kind of widget an element is and convert the form's twips to
 * pixels.
 */
#include "tessel/gui/facebutton.h"
#include "tessel/gui/statuspanels.h"
#include "tests/tessel/gui/windowfixture.h"
#include "windowhelpers/crlftextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <optional>

using namespace Tessel;
using namespace TesselWindow;
using namespace WindowHelpers;

namespace {

// Tries each widget class in turn and returns the first match's text, so one table can hold
// labels, buttons, line edits and text boxes. Frames, pictures and progress bars match none of
// them and yield an empty string, which is why their rows expect "".
QString captionOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *box = qobject_cast<CrLfTextBox *>(widget))
        return box->text();
    return QString();
}

// Uses 15 twips per pixel, as at 96 dots per inch, with truncating integer division; for example,
// twips(360, 1920, 4455, 3735) gives QRect(24, 128, 297, 249).
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// One row of expected properties. The optional colours let a row skip the palette checks it has no
// value for.
struct FormElement
{
    const char *name;
    QRect geometry; // in its parent: the form, or the context frame
    const char *caption;
    double points; // 0: no font of its own
    bool bold;
    bool italic;
    bool visible;
    std::optional<QColor> face;       // button face or background
    std::optional<QColor> textColour; // caption colour
};

} // namespace

// Every element of the main window as the form describes it.
TEST_F(WindowTest, ElementsHaveTheirNamesCaptionsFontsColoursAndPlaces)
{
    const FormElement table[] = {
        {"Text1", twips(360, 1920, 4455, 3735), "", 9.75, false, false, true, {}, {}},
        {"Text2", twips(6960, 1920, 4215, 3735), "", 9.75, false, false, true, {}, {}},
        {"Frame1",
         twips(360, 600, 4455, 1215),
         "",
         0,
         false,
         false,
         true,
         QColor(192, 192, 192),
         {}},
        {"Text3", twips(960, 240, 495, 375), "B2", 12, true, false, true, {}, {}},
        {"Text4", twips(3120, 240, 495, 375), "00", 12, true, false, true, {}, {}},
        {"Label1",
         twips(720, 720, 975, 375),
         "Controller Address",
         8.25,
         true,
         false,
         true,
         {},
         {}},
        {"Label2", twips(2880, 720, 975, 375), "Special Function", 8.25, true, false, true, {}, {}},
        {"Command4",
         twips(5280, 600, 1335, 615),
         "CLEAR Command",
         8.25,
         true,
         false,
         true,
         QColor(192, 192, 255),
         {}},
        {"Command1",
         twips(5280, 1800, 1335, 615),
         "RESET Amplifier",
         8.25,
         true,
         false,
         true,
         QColor(255, 192, 192),
         {}},
        {"Command2",
         twips(5280, 3240, 1335, 615),
         "EXECUTE",
         8.25,
         true,
         false,
         true,
         QColor(192, 255, 192),
         {}},
        {"Command3",
         twips(5280, 4680, 1335, 615),
         "SAVE Settings",
         8.25,
         true,
         false,
         true,
         QColor(255, 224, 192),
         {}},
        {"Command6",
         twips(7680, 1200, 2895, 735),
         "Validation Error Found",
         12,
         true,
         true,
         false,
         QColor(255, 0, 0),
         {}},
        {"Picture1",
         twips(7800, 120, 2625, 510),
         "",
         0,
         false,
         false,
         true,
         QColor(224, 224, 224),
         {}},
        {"ProgressBar1", twips(7080, 840, 3975, 255), "", 0, false, false, false, {}, {}},
        {"Label3",
         twips(360, 5760, 9615, 375),
         "               Command",
         15.75,
         true,
         false,
         true,
         {},
         {}},
        {"Label5", twips(6960, 5760, 4455, 375), "Result", 15.75, true, false, true, {}, {}},
        {"Label4", twips(240, 3720, 5220, 1875), "READY", 27.75, true, true, false,
         QColor(128, 255, 255), QColor(0, 0, 192)},
        {"Command5",
         twips(360, 2040, 4455, 1695),
         "LOAD Module",
         20.25,
         true,
         false,
         false,
         {},
         {}},
    };
    // SCOPED_TRACE puts the row's name on every failure inside the loop. ASSERT_NE ends the whole
    // test on a missing element, since the following lines would dereference null.
    for (const FormElement &row : table) {
        SCOPED_TRACE(row.name);
        QWidget *widget = element(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(captionOf(widget), QString::fromLatin1(row.caption));
        // isVisibleTo(&window) works while the window itself is unshown, so the initially hidden
        // rows (Command6, ProgressBar1, Label4, Command5) expect false.
        EXPECT_EQ(widget->isVisibleTo(&window), row.visible);
        // A zero point size skips all four font checks, so rows such as Frame1 or Picture1 are not
        // tested for Arial.
        if (row.points > 0) {
            EXPECT_EQ(widget->font().family(), "Arial");
            EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), row.points);
            EXPECT_EQ(widget->font().bold(), row.bold);
            EXPECT_EQ(widget->font().italic(), row.italic);
        }
        if (row.face) {
            // A FaceButton carries its face in the Button role; any other widget carries it in the
            // Window role and must also fill its background, or the palette colour would never be
            // painted.
            const bool button = qobject_cast<FaceButton *>(widget) != nullptr;
            EXPECT_EQ(widget->palette().color(button ? QPalette::Button : QPalette::Window),
                      *row.face);
            EXPECT_TRUE(button || widget->autoFillBackground());
        }
        if (row.textColour) {
            EXPECT_EQ(widget->palette().color(QPalette::WindowText), *row.textColour);
        }
    }
    // The context boxes and their captions sit in the frame; the boxes are centred.
    for (const char *inFrame : {"Text3", "Text4", "Label1", "Label2"})
        EXPECT_EQ(element(inFrame)->parentWidget(), element("Frame1")) << inFrame;
    // Only Label3's horizontal bits are compared, so its vertical alignment may be anything.
    // Label4 must be centred and have a frame.
    EXPECT_EQ(element<QLineEdit>("Text3")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(element<QLabel>("Label3")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(element<QLabel>("Label4")->alignment(), Qt::AlignCenter);
    EXPECT_NE(element<QLabel>("Label4")->frameShape(), QFrame::NoFrame);
    // The picture's pixmap is 175 by 34 pixels, the same size the splash test expects for its
    // logo.
    EXPECT_EQ(element<QLabel>("Picture1")->pixmap().size(), QSize(175, 34));
    EXPECT_TRUE(element("Text1")->acceptDrops());
    EXPECT_EQ(element<QProgressBar>("ProgressBar1")->minimum(), 0);
}

// Equal minimum and maximum sizes make the window non-resizable; its flags must drop both
// title-bar buttons but keep the close box.
TEST_F(WindowTest, WindowIsAFixedFormWithoutMinimiseOrMaximise)
{
    EXPECT_EQ(window.objectName(), "frmMain");
    EXPECT_EQ(window.windowTitle(), "Holvar Tessel");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.width(), 776);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    // The form below the menu bar is 431 pixels high, the status bar's 18 included,
    // in the grey of the form with the small picture at its top left.
    QWidget *form = window.centralWidget();
    // With the status bar at 18 pixels, this leaves 413 pixels for the central form.
    EXPECT_EQ(form->height() + window.statusBar()->height(), 431);
    EXPECT_EQ(window.statusBar()->height(), 18);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(224, 224, 224));
    // grab() renders the form off screen, so no show() is needed. (16, 16) must differ from the
    // form's grey, while (200, 8) must be plain background.
    const QImage drawn = form->grab().toImage();
    EXPECT_NE(drawn.pixelColor(16, 16), QColor(224, 224, 224)); // the picture
    EXPECT_EQ(drawn.pixelColor(200, 8), QColor(224, 224, 224));
}

TEST_F(WindowTest, MenusHaveTheirCaptionsAccessKeysAndShortcut)
{
    QMenuBar *bar = window.menuBar();
    QStringList barCaptions;
    for (QAction *item : bar->actions())
        barCaptions << item->text();
    // Captions are compared exactly, including the ampersands that set access keys and the
    // trailing space of "&About ".
    EXPECT_EQ(barCaptions, QStringList({"&File", "&Manufacturing Test", "&Generate Configuration",
                                        "S&can Port", "&About "}));

    // Manufacturing Test, S&can Port and About are commands of the bar itself.
    for (const char *name : {"mnuMfgTest", "SCan_Port", "mnuHelpAbout"}) {
        // These three actions sit on the bar itself and have no submenu, so triggering them runs a
        // command directly.
        EXPECT_TRUE(bar->actions().contains(action(name))) << name;
        EXPECT_EQ(action(name)->menu(), nullptr) << name;
    }

    struct Item
    {
        const char *name;
        const char *caption;
        bool visible;
    };
    const QList<Item> file = {
        {"mnuFileNew", "&New", true},     {"mnuFileOpen", "&Open...", true},
        {"mnuFileClose", "&Close", true}, {"mnuFileBar0", "", true},
        {"mnuFileSave", "&Save", true},   {"mnuFileSaveAs", "Save &As...", true},
        {"mnuFileBar5", "", false},       {"mnuFileExit", "E&xit", true}};
    const QList<QAction *> fileActions = element<QMenu>("mnuFile")->actions();
    ASSERT_EQ(fileActions.size(), file.size());
    for (qsizetype i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(file[i].name);
        EXPECT_EQ(fileActions[i]->objectName(), file[i].name);
        EXPECT_EQ(fileActions[i]->text(), file[i].caption);
        EXPECT_EQ(fileActions[i]->isVisible(), file[i].visible);
        // A File entry is expected to be a separator exactly when its name contains "Bar". That
        // holds for mnuFileBar0 and mnuFileBar5, and the table also expects the latter to be
        // hidden.
        EXPECT_EQ(fileActions[i]->isSeparator(), QString(file[i].name).contains("Bar"));
    }
    EXPECT_EQ(action("mnuFileNew")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));

    // Joining objectName and text as "name=text" checks order, names and captions in one
    // comparison.
    QStringList generate;
    for (QAction *item : element<QMenu>("GoDownLoad")->actions())
        generate << item->objectName() + "=" + item->text();
    EXPECT_EQ(generate,
              QStringList({"mnuReadReg=Read Module Registers", "mnuGenValid=Generate Validation",
                           "mnuEnterSKU=Enter SKU Number"}));
}

// Ctrl+N and File > Open reach the logic: New puts the template in the command box, and
// Open asks with the logic's title and the filter in Qt's form.
TEST_F(WindowTest, MenuCommandsReachTheLogic)
{
    // The Ctrl+N shortcut only fires in an active window, so the test waits for activation before
    // sending the key.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(commandText().startsWith("*     *    Comment\r\n"));

    action("mnuFileOpen")->trigger();
    // ScriptedDialogs records the question instead of showing a dialog. The filter arrives
    // unchanged in the text field, and owner must be the main window.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].kind, "open");
    EXPECT_EQ(dialogs.asked[0].title, "Open");
    EXPECT_EQ(dialogs.asked[0].text, "(*.cfg) (*.cfg);; All Files (*)");
    EXPECT_EQ(dialogs.asked[0].owner, &window);
}

TEST_F(WindowTest, StatusBarStretchesItsPanelAndKeepsTheClock)
{
    window.show();
    auto *status = static_cast<StatusPanels *>(window.statusBar());
    EXPECT_EQ(status->objectName(), "sbStatusBar");
    EXPECT_EQ(status->statusText(), "Status");
    QLabel *panel = status->statusPanel();
    QLabel *date = status->datePanel();
    QLabel *time = status->timePanel();
    // The three panels run left to right, and the status panel taking over half the window's width
    // shows that it is the one that stretches.
    EXPECT_LT(panel->x(), date->x());
    EXPECT_LT(date->x(), time->x());
    EXPECT_GT(panel->width(), window.width() / 2);
    // bottom() is inclusive, so height() - 1 is the window's last pixel row; the status bar must
    // end there.
    EXPECT_EQ(status->geometry().bottom(), window.height() - 1);

    display().setStatus(" Com Port Not Connected");
    EXPECT_EQ(panel->text(), " Com Port Not Connected");

    const QDate today = QDate::currentDate();
    // Accepting yesterday's date covers a run that crosses midnight between the panel's update and
    // this read.
    EXPECT_TRUE(date->text() == QLocale().toString(today, QLocale::ShortFormat) ||
                date->text() == QLocale().toString(today.addDays(-1), QLocale::ShortFormat));
    // The time shows seconds, so a running clock changes it within a second.
    const QString shown = time->text();
    // Polls every 50 ms for up to 2.5 s. A clock that shows seconds must change within that time;
    // if it does not, the loop ends and the check below fails.
    QElapsedTimer clock;
    clock.start();
    while (time->text() == shown && clock.elapsed() < 2500)
        QTest::qWait(50);
    EXPECT_NE(time->text(), shown);
}

TEST_F(WindowTest, ProgressBarKeepsItsValueWithinTheMaximum)
{
    // Traced: with a maximum of 80, setting 95 stores 80. Lowering the maximum to 4 then pulls the
    // stored 80 down to 4.
    EXPECT_EQ(display().progress().value, 0);
    display().setProgressMaximum(80);
    display().setProgressValue(40);
    display().setProgressValue(95); // a save line followed by many lines: stays at the maximum
    EXPECT_EQ(display().progress().value, 80);
    display().setProgressMaximum(4); // a value above the new maximum stays at it
    EXPECT_EQ(display().progress().value, 4);
    display().setProgressVisible(true);
    EXPECT_TRUE(shownInForm("ProgressBar1"));
    // A dump's steps reach the bar itself a few times a second, the latest one last.
    QProgressBar *bar = element<QProgressBar>("ProgressBar1");
    display().setProgressValue(2);
    display().setProgressValue(3);
    // The bar is updated after a delay. Waiting 200 ms lets it catch up, and it must show 3, the
    // latest value, not the 2 set just before.
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), 3);
}

// While an operation waits, what would start another one (or change the script) is
// disabled; Exit, the close box, About and the validation-error button stay usable.
TEST_F(WindowTest, BusyDisablesWhatStartsAnOperation)
{
    // Every action that could start an operation or change the script. The loop over them also
    // covers the three actions of the Generate menu on their own.
    const QStringList operations = {"mnuFileNew",    "mnuFileOpen", "mnuFileClose", "mnuFileSave",
                                    "mnuFileSaveAs", "mnuMfgTest",  "mnuReadReg",   "mnuGenValid",
                                    "mnuEnterSKU",   "SCan_Port"};
    const QStringList buttons = {"Command1", "Command2", "Command3", "Command4", "Command5"};
    display().setBusy(true);
    for (const QString &name : operations)
        EXPECT_FALSE(action(name)->isEnabled()) << qPrintable(name);
    // The whole Generate menu is disabled through its menu action, not just its entries.
    EXPECT_FALSE(element<QMenu>("GoDownLoad")->menuAction()->isEnabled());
    for (const QString &name : buttons)
        EXPECT_FALSE(element(name)->isEnabled()) << qPrintable(name);
    // Exit, About and the validation-error button must stay enabled while busy.
    EXPECT_TRUE(action("mnuFileExit")->isEnabled());
    EXPECT_TRUE(action("mnuHelpAbout")->isEnabled());
    EXPECT_TRUE(element("Command6")->isEnabled());

    display().setBusy(false);
    for (const QString &name : operations)
        EXPECT_TRUE(action(name)->isEnabled()) << qPrintable(name);
    for (const QString &name : buttons)
        EXPECT_TRUE(element(name)->isEnabled()) << qPrintable(name);

    // The load button is enabled only when the logic allows it and nothing runs.
    display().setLoadEnabled(false);
    // The load button follows loadEnabled and not busy. Here busy with load allowed leaves it
    // disabled, clearing busy enables it, and withdrawing load disables it again.
    display().setBusy(true);
    display().setLoadEnabled(true);
    EXPECT_FALSE(element("Command5")->isEnabled());
    display().setBusy(false);
    EXPECT_TRUE(element("Command5")->isEnabled());
    display().setLoadEnabled(false);
    EXPECT_FALSE(element("Command5")->isEnabled());
}

TEST_F(WindowTest, TestLayoutHidesEditingAndShowsTheLoadButton)
{
    // The test layout hides the editing controls, the File and Generate menus, Scan Port and
    // About, but keeps Manufacturing Test and shows the load button.
    display().showTestLayout("/line/amp.cfg");
    // Rgb gives the banner's text colour first and its background second; the checks at the end
    // read them back from the WindowText and Window roles.
    display().setBanner("FAIL", Rgb{255, 0, 0}, Rgb{255, 128, 128});
    display().setBannerVisible(true);
    for (const char *hidden : {"Text1", "Text3", "Text4", "Command1", "Command2", "Command3",
                               "Command4", "Label1", "Label2"})
        EXPECT_FALSE(element(hidden)->isVisibleTo(&window)) << hidden;
    for (const char *shown :
         {"Command5", "Label4", "Text2", "Frame1", "Picture1", "Label3", "Label5"})
        EXPECT_TRUE(element(shown)->isVisibleTo(&window)) << shown;
    for (const char *hiddenMenu : {"SCan_Port", "mnuHelpAbout"})
        EXPECT_FALSE(action(hiddenMenu)->isVisible()) << hiddenMenu;
    EXPECT_FALSE(element<QMenu>("mnuFile")->menuAction()->isVisible());
    EXPECT_FALSE(element<QMenu>("GoDownLoad")->menuAction()->isVisible());
    EXPECT_TRUE(action("mnuMfgTest")->isVisible());

    auto *banner = element<QLabel>("Label4");
    EXPECT_EQ(banner->text(), "FAIL");
    EXPECT_EQ(banner->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(banner->palette().color(QPalette::Window), QColor(255, 128, 128));
    // Label3 shows the path passed to showTestLayout, replacing its form caption.
    EXPECT_EQ(element<QLabel>("Label3")->text(), "/line/amp.cfg");
}
