/*
 * Tests the Ostrel window as an operator would use it, through the OstrelWindowTest fixture. They
 * cover the start-up wait for a USB port, chosen by typing or by picking, and the image file
 * dialog. They also cover ending the program during that wait, failed image loads and port opens,
 * the painted pass and fail pictures, and entering the image folder. Each test queues a QTimer
 * action first and then calls a blocking entry such as startUp().Main() or pressUpdateModule().
 * The action runs inside that call's event loop, and what it sees is checked after the call
 * returns. The fixture's chosenImage is the answer the scripted dialog gives, and each dialog
 * opening is recorded in dialogCalls.
 */
#include "ostrel/gui/iconpainter.h"
#include "ostrel/gui/imagefolder.h"
#include "tests/ostrel/ostrelwindowtest.h"

#include "link/wait.h"
#include "ostrel/core/ostreltexts.h"
#include "tests/support/scripteddialogs.h"
#include "windowhelpers/widgetdialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace OstrelWindow;
using namespace WindowHelpers;

namespace {

// Label and pattern pairs separated by '|'. The tests expect a filter index of 2, which is the
// second pair, the .enc files; the real dialog test shows these are selected first.
const QString ImageFilter = "All Files (*.*)|*.*|Holvar Update Files (*.enc)|*.enc";

// The prompt shown after the welcome text while no port is chosen. Every line ends in CRLF, the
// last one included.
QString promptLines()
{
    return "Please connect the USB cable from the PC to the KM-220 Module.\r\n"
           "Select the USB port as discovered in the Device Manager\r\n"
           "in the USB port selector above.\r\n";
}

// The selector's list entries in order, not its edit text.
QStringList selectorItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Picks an item from the selector's list with the mouse, as the operator would.
void pickFromList(QComboBox *combo, const QString &item)
{
    // The popup must be shown first so that the view has the geometry that visualRect needs for a
    // clickable point.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    const QModelIndex index = list->model()->index(combo->findText(item), 0);
    // Clicks the centre of the row, in viewport coordinates, as a mouse pick rather than typing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

TEST_F(OstrelWindowTest, WithoutAModuleTheFirstTypedDigitOneToNineChoosesThePort)
{
    struct Seen
    {
        QString selector, message;
        bool updateEnabled;
    } duringWait;
    // A zero-delay timer fires only once the wait's event loop runs, so this captures the window
    // in the middle of the wait.
    QTimer::singleShot(0, &form, [&] {
        duringWait = {selector()->currentText(), messageText(), updateButton()->isEnabled()};
    });
    ASSERT_TRUE(startUpByTyping("COM12"));

    EXPECT_EQ(duringWait.selector, "Set USB port");
    EXPECT_EQ(duringWait.message, welcomeText() + promptLines());
    EXPECT_FALSE(duringWait.updateEnabled);

    // Typing "COM12" ends the wait at "COM1"; the 2 that follows only changes the text, so the
    // port is 1, not 12.
    EXPECT_EQ(mainSub.state().UsbPort, 1); // the wait ended as soon as the 1 was typed
    EXPECT_EQ(selector()->currentText(), "COM12");
    EXPECT_EQ(form.windowTitle(), "Ostrel - Ver. 2.7");
    EXPECT_EQ(messageText(), welcomeText() + promptLines());
    EXPECT_EQ(messageAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(messageBox()->font().pointSize(), 10);
    EXPECT_EQ(selectorItems(selector()),
              QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
    EXPECT_TRUE(updateButton()->isEnabled());
    EXPECT_EQ(form.focusWidget(), updateButton());
    EXPECT_TRUE(passPicture()->isHidden());
    EXPECT_TRUE(failPicture()->isHidden());
    EXPECT_EQ(mainSub.state().BurnImagePath, QDir(startFolder.path()).filePath("usb_burn.enc"));
    EXPECT_EQ(mainSub.state().ZeroImagePath, QDir(startFolder.path()).filePath("usb_zero.enc"));
    EXPECT_EQ(form.size(), QSize(489, 331));
}

TEST_F(OstrelWindowTest, ATextEndingInZeroKeepsWaitingAndPortNineCanBeTyped)
{
    // The last character of "COM10" is 0, which chooses no port, so the wait must go on. The 100
    // ms action then checks that it did, and types a port that does end it.
    QTimer::singleShot(0, &form, [&] { selector()->setEditText("COM10"); }); // pasted whole
    bool stillWaiting = false;
    QTimer::singleShot(100, &form, [&] {
        stillWaiting = mainSub.state().UsbPort == 0 && !updateButton()->isEnabled();
        selector()->clearEditText();
        QTest::keyClicks(selector(), "COM9");
    });
    // Returns only once a port is chosen, here by the typed 9.
    ASSERT_TRUE(mainSub.startUp().Main());
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(mainSub.state().UsbPort, 9);
}

TEST_F(OstrelWindowTest, PickingFromTheListChoosesThePortOnlyDuringTheWait)
{
    QTimer::singleShot(0, &form, [&] { pickFromList(selector(), "COM8"); });
    ASSERT_TRUE(mainSub.startUp().Main());
    // A pick during the wait replaces the text with this phrase; a typed choice keeps the text as
    // typed.
    EXPECT_EQ(selector()->currentText(), "USB on port COM8");
    EXPECT_EQ(mainSub.state().UsbPort, 8);
    EXPECT_TRUE(updateButton()->isEnabled());

    // After the wait, a pick still changes the text but no longer the chosen port. The list stays
    // at eight entries, so the phrase is not added as an item.
    pickFromList(selector(), "COM2");
    EXPECT_EQ(selector()->currentText(), "USB on port COM2");
    EXPECT_EQ(mainSub.state().UsbPort, 8);
    EXPECT_EQ(selector()->count(), 8);
}

// Typed text that matches an item is typing, not a pick, also when Return or leaving the
// box ends it: the text stays as typed, during the wait for a port and after it.
TEST_F(OstrelWindowTest, TypedTextEndedByReturnOrLeavingTheBoxIsNoPick)
{
    // The timer is tied to the selector, so the action is dropped if the selector goes away first.
    QTimer::singleShot(0, selector(), [this] {
        selector()->clearEditText();
        QTest::keyClicks(selector(), "COM5");
        QTest::keyClick(selector(), Qt::Key_Return);
    });
    ASSERT_TRUE(mainSub.startUp().Main());
    EXPECT_EQ(mainSub.state().UsbPort, 5);
    // Had Return counted as a pick, the text would read "USB on port COM5".
    EXPECT_EQ(selector()->currentText(), "COM5");

    selector()->clearEditText();
    QTest::keyClicks(selector(), "COM2");
    QTest::keyClick(selector(), Qt::Key_Enter);
    EXPECT_EQ(selector()->currentText(), "COM2");

    // The window must be active for setFocus to move the application's focus and send the selector
    // its focus-out.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    selector()->setFocus();
    selector()->clearEditText();
    QTest::keyClicks(selector(), "COM3");
    updateButton()->setFocus();
    // Stops the test if focus never left the box; otherwise the check below would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), updateButton());
    EXPECT_EQ(selector()->currentText(), "COM3");
    EXPECT_EQ(mainSub.state().UsbPort, 5);
}

// The real file dialog: "All Files (*.*)" lists every file, also one without a dot.
TEST_F(OstrelWindowTest, TheImageDialogsAllFilesListsNamesWithoutADot)
{
    // One name with no dot, which "*.*" must still list, and one that only the .enc filter lists.
    writeFile("km220", "1\r\n");
    writeFile("km220.enc", "1\r\n");
    // Real dialogs, so updateImage opens an actual modal QFileDialog.
    WidgetDialogs realDialogs;
    Form1 window(realDialogs);

    QStringList listedFirst, listedForAllFiles, shownFilters;
    // Runs inside the dialog's modal loop, started by updateImage below.
    QTimer::singleShot(0, &window, [&] {
        QFileDialog *dialog = nullptr;
        QListView *files = nullptr;
        // The files the dialog lists, once its folder is read.
        const auto listed = [&](const QString &expected) {
            QStringList names;
            // The folder is read asynchronously, so the list is polled with events processed until
            // the expected name shows or 5000 ms pass.
            const bool complete = QTest::qWaitFor(
                [&] {
                    names.clear();
                    const QModelIndex folder = files->rootIndex();
                    for (int row = 0; row < files->model()->rowCount(folder); ++row) {
                        const QModelIndex file = files->model()->index(row, 0, folder);
                        // Rows the current filter does not match can appear disabled rather than
                        // hidden, so only enabled rows count as listed.
                        if (file.flags() & Qt::ItemIsEnabled)
                            names << file.data().toString();
                    }
                    return names.contains(expected);
                },
                5000);
            EXPECT_TRUE(complete) << qPrintable(expected);
            names.sort();
            return names;
        };
        // Polls until the dialog has actually become the active modal widget.
        const bool opened = QTest::qWaitFor([&] {
            dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        ASSERT_TRUE(opened);
        // The object names of the child widgets in Qt's widget-based file dialog.
        files = dialog->findChild<QListView *>("listView");
        EXPECT_NE(files, nullptr);
        if (const auto *filters = dialog->findChild<QComboBox *>("fileTypeCombo"))
            for (int entry = 0; entry < filters->count(); ++entry)
                shownFilters << filters->itemText(entry);
        if (files) {
            listedFirst = listed("km220.enc");
            // Entry 0 of the filters is "All Files (*.*)".
            dialog->selectNameFilter(dialog->nameFilters().value(0));
            listedForAllFiles = listed("km220");
        }
        // Rejecting makes updateImage return an empty path, checked below.
        dialog->reject();
    });
    EXPECT_TRUE(window.updateImage().isEmpty());
    EXPECT_EQ(listedFirst, QStringList({"km220.enc"})); // Holvar Update Files, selected first
    EXPECT_EQ(listedForAllFiles, QStringList({"km220", "km220.enc"}));
    // The operator reads the entries as the tool names them.
    EXPECT_EQ(shownFilters, QStringList({"All Files (*.*)", "Holvar Update Files (*.enc)"}));
}

// The bool parameter chooses how the operator ends the program: true clicks Exit, false closes the
// window.
class EndingDuringThePortChoice : public OstrelWindowTest,
                                  public ::testing::WithParamInterface<bool>
{
};

TEST_P(EndingDuringThePortChoice, EndsStartUpAtOnceWithoutSpinning)
{
    const bool byExitButton = GetParam();
    // 300 ms into the wait, so the check covers a wait that is already running.
    QTimer::singleShot(300, &form, [&] {
        if (byExitButton)
            QTest::mouseClick(exitButton(), Qt::LeftButton);
        else
            form.close();
    });
    QElapsedTimer wall;
    wall.start();
    // std::clock counts the processor time the process used, which is compared with wall time
    // below.
    const std::clock_t processorStart = std::clock();
    EXPECT_FALSE(mainSub.startUp().Main());
    const double processorSeconds = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
    const double wallSeconds = wall.nsecsElapsed() / 1e9;

    EXPECT_LT(wallSeconds, 2.0);
    // A wait that spins would use the processor for all of the 0.3 s.
    EXPECT_LT(processorSeconds, 0.5 * wallSeconds) << processorSeconds << " s of " << wallSeconds;
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(mainSub.state().UsbPort, 0);
    EXPECT_FALSE(updateButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(ExitOrCloseBox, EndingDuringThePortChoice, ::testing::Bool());

TEST_F(OstrelWindowTest, ImagesThatCannotBeLoadedEndTheRunBeforeThePortOpens)
{
    // Leaves the program waiting after start-up with port 1 chosen, ready for update presses.
    ASSERT_TRUE(startUpByTyping("COM1"));
    const QString update = writeFile("update.enc", "1\r\n2\r\n");
    // The messages name the paths with native separators.
    const QString zero = QDir::toNativeSeparators(mainSub.state().ZeroImagePath);
    const QString burn = QDir::toNativeSeparators(mainSub.state().BurnImagePath);

    const struct
    {
        QByteArray zeroText, burnText, updateText; // null: the file is missing
        QString line;
    } cases[] = {
        {{},
         "5",
         "1",
         "!!!! Cannot use the Blanking image " + zero +
             ": it cannot be read (No such file or directory)"},
        {"0,0", "1\r\n2\r\n3.5\r\n", "1",
         "!!!! Cannot use the Control image " + burn +
             ": line 3 holds \"3.5\", which is not a whole number"},
        {"0", "5", "7,\r\n99999999999",
         "!!!! Cannot use the Update image " + QDir::toNativeSeparators(update) +
             ": line 2 holds 99999999999, which does not fit "
             "a 32-bit integer"},
        // Empty fixed images would be streamed as nothing and the update still verify.
        {"", "5", "1",
         "!!!! Cannot use the Blanking image " + zero +
             ": it holds no item, so the module would be left blank"},
        {"0", "\r\n \r\n", "1",
         "!!!! Cannot use the Control image " + burn +
             ": it holds no item, so the module would be left without its control code"},
    };
    // Set once; each case rewrites the same update file in place.
    chosenImage = update;
    for (const auto &c : cases) {
        // Removed every round, so a null zeroText leaves the Blanking image missing rather than
        // holding an earlier case's text.
        QFile::remove(mainSub.state().ZeroImagePath);
        if (!c.zeroText.isNull())
            writeFile("usb_zero.enc", c.zeroText);
        writeFile("usb_burn.enc", c.burnText);
        writeFile("update.enc", c.updateText);

        pressUpdateModule();
        // For example, the third case fails because 99999999999 is above 2147483647, the largest
        // signed 32-bit value.
        EXPECT_EQ(messageText(), c.line + "\r\nNothing was sent to the module.\r\n");
        EXPECT_EQ(messageAlignment(), Qt::AlignRight);
        EXPECT_TRUE(failPicture()->isVisible());
        EXPECT_EQ(failPicture()->palette().color(QPalette::Window), QColor(255, 255, 255));
        EXPECT_TRUE(failPicture()->autoFillBackground());
        EXPECT_TRUE(passPicture()->isHidden());
        EXPECT_TRUE(mainSub.state().UpdateImagePath.isEmpty());
        EXPECT_TRUE(updateButton()->isEnabled());
    }
}

TEST_F(OstrelWindowTest, CancellingTheDialogChangesNothing)
{
    ASSERT_TRUE(startUpByTyping("COM1"));
    chosenImage = writeFile("update.enc", "1");
    // Produces a failed log and the fail picture, which the next press must leave alone.
    pressUpdateModule(); // fails: the fixed images are missing
    ASSERT_TRUE(failPicture()->isVisible());
    const QString failedLog = messageText();

    // An empty answer stands for a cancelled dialog.
    chosenImage.clear();
    pressUpdateModule();
    ASSERT_EQ(dialogCalls.size(), 2);
    for (const auto &call : dialogCalls) {
        EXPECT_EQ(call.filter, ImageFilter);
        // The second pair of ImageFilter, the .enc files.
        EXPECT_EQ(call.filterIndex, 2);
        EXPECT_TRUE(call.picturesHidden); // a failed run's picture goes before the dialog
    }
    EXPECT_EQ(messageText(), failedLog);
    EXPECT_EQ(messageAlignment(), Qt::AlignRight);
    EXPECT_TRUE(failPicture()->isHidden());
    EXPECT_TRUE(passPicture()->isHidden());
    EXPECT_FALSE(mainSub.port().PortOpen());
}

TEST_F(OstrelWindowTest, APortThatCannotBeOpenedIsNamedAndNothingIsSent)
{
    const QString device = ports.devicePath("no-such-device");
    // Port 1 maps to a device path that does not exist, so opening it fails.
    ports.map(1, device);
    ASSERT_TRUE(startUpByTyping("COM1"));
    writeFile("usb_zero.enc", "0\r\n0\r\n");
    writeFile("usb_burn.enc", "1\r\n");
    chosenImage = writeFile("update.enc", "2\r\n");

    // A second press while the run waits must not start another run.
    QTimer::singleShot(300, &form, [&] { pressUpdateModule(); });
    pressUpdateModule();

    EXPECT_EQ(dialogCalls.size(), 1);
    const QString log = messageText();
    EXPECT_TRUE(
        log.startsWith("Opening the USB port..\r\n!!!! The USB port cannot be opened: COM1 (" +
                       device + ") cannot be opened: "))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\nNothing was sent to the module.\r\n")) << log.toStdString();
    // Three lines: opening, the error, and "Nothing was sent".
    EXPECT_EQ(log.count("\r\n"), 3);
    EXPECT_TRUE(failPicture()->isVisible());
    EXPECT_FALSE(mainSub.port().PortOpen());
    EXPECT_TRUE(updateButton()->isEnabled());
}

} // namespace

namespace {

TEST(OstrelPictures, AreDiscsOnTransparentCornersInTwoSizes)
{
    const struct
    {
        QIcon icon;
        QColor centre, belowTop;
    } pictures[] = {{IconPainter::passIcon(), QColor(255, 255, 0), QColor(255, 255, 0)},
                    {IconPainter::failIcon(), QColor(255, 255, 255), QColor(255, 0, 0)}};
    for (const auto &picture : pictures) {
        EXPECT_TRUE(picture.icon.availableSizes().contains(QSize(32, 32)));
        EXPECT_TRUE(picture.icon.availableSizes().contains(QSize(16, 16)));
        const QImage image = picture.icon.pixmap(32).toImage();
        // All four corners are fully transparent, so the picture is a disc rather than a filled
        // square.
        for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
        EXPECT_EQ(image.pixelColor(16, 16), picture.centre);
        // Row 5 of column 16 lies inside the disc near its top edge; for the fail picture it
        // differs from the centre.
        EXPECT_EQ(image.pixelColor(16, 5), picture.belowTop);
    }
}

TEST(OstrelPictures, TheWindowsIconIsThePassPictureAtTheTaskBarsSizes)
{
    WidgetDialogs dialogs;
    Form1 form(dialogs);
    const QIcon icon = form.windowIcon();
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        // Both images are converted to ARGB32 so that only the pixels are compared, not the
        // storage formats.
        EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                  IconPainter::passPixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(OstrelImageFolder, IsMadeAndEnteredOrItsReasonIsShownInAMessageBox)
{
    QTemporaryDir home;
    const QString before = QDir::currentPath();
    ScriptedDialogs dialogs;

    const QString made = home.filePath(QStringLiteral("a/Ostrel"));
    // The missing parent "a" is made as well.
    EXPECT_TRUE(enterImageFolder(made, dialogs));
    // Compared canonically, since the temporary folder's path may run through links.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(made).canonicalFilePath());
    EXPECT_TRUE(dialogs.asked.isEmpty());

    // A file where the folder belongs: no folder, no change of folder, and the reason.
    QFile(home.filePath(QStringLiteral("Ostrel"))).open(QIODevice::WriteOnly);
    const QString blocked = home.filePath(QStringLiteral("Ostrel"));
    // Resets the current folder so that a failed entry shows as no change from it.
    QDir::setCurrent(before);
    EXPECT_FALSE(enterImageFolder(blocked, dialogs));
    EXPECT_EQ(QDir::currentPath(), before);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].kind, "message");
    EXPECT_TRUE(dialogs.asked[0].text.contains(blocked)) << qPrintable(dialogs.asked[0].text);
    // Which of the two errno texts appears depends on the call that meets the file first.
    EXPECT_TRUE(dialogs.asked[0].text.contains(QStringLiteral("File exists")) ||
                dialogs.asked[0].text.contains(QStringLiteral("Not a directory")))
        << qPrintable(dialogs.asked[0].text);
}

} // namespace
