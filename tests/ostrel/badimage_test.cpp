// Update images as they come from outside: every form the reader takes is read as plain
// decimal items, and everything else is refused with the file and the line before the
// port is opened, without waiting on a file that never ends.

#include "ostrel/core/imagefile.h"
#include "tests/ostrel/ostrelwindowtest.h"
#include "tests/support/modsimprocess.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <sys/stat.h>

using namespace Ostrel;

namespace {

TEST_F(OstrelWindowTest, UpdateImagesAreReadAsDecimalItemsOrRefusedBeforeTheModuleIsTouched)
{
    ModsimProcess modsim;
    const QString device = ports.devicePath("module");
    ASSERT_TRUE(modsim.start(device));
    ports.map(1, device);
    ASSERT_TRUE(startUpByTyping("COM1"));
    writeFile("usb_zero.enc", "0\r\n0\r\n");
    writeFile("usb_burn.enc", "-1\r\n10\r\n"); // streamed only: any 32-bit item will do

    const QString fifo = QDir(startFolder.path()).filePath("pipe.enc");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = writeFile("huge.enc", "1\r\n");
    ASSERT_TRUE(QFile::resize(huge, ImageFile::LargestFileBytes + 1)); // sparse: costs nothing

    const struct
    {
        const char *what;
        QByteArray text;     // written to update.enc unless path is given
        QString path;        // a file of another kind
        QList<qint32> items; // read: these items
        QString problem;     // refused: the reason after the file's name
    } cases[] = {
        {"blank lines between items", "1\r\n\r\n \r\n2\r\n", {}, {1, 2}, {}},
        {"no line end after the last item", "1,2\r\n3", {}, {1, 2, 3}, {}},
        {"the largest module word", "16777215", {}, {16777215}, {}},
        {"fraction", "1\r\n2.5\r\n", {}, {}, "line 2 holds \"2.5\", which is not a whole number"},
        {"exponent", "1e3", {}, {}, "line 1 holds \"1e3\", which is not a whole number"},
        {"base prefix", "7\n0x1F\n", {}, {}, "line 2 holds \"0x1F\", which is not a whole number"},
        {"hexadecimal in the old style",
         "&H1F",
         {},
         {},
         "line 1 holds \"&H1F\", which is not a whole number"},
        {"beyond 32 bits",
         "1\r\n2\r\n4294967296\r\n",
         {},
         {},
         "line 3 holds 4294967296, which does not fit a 32-bit integer"},
        {"negative",
         "5\r\n-1\r\n",
         {},
         {},
         "line 2 holds -1, which is not a module word (0 to 16777215) and can never verify"},
        {"beyond 24 bits",
         "16777216",
         {},
         {},
         "line 1 holds 16777216, which is not a module word (0 to 16777215) and can never "
         "verify"},
        {"empty item", "1,,2", {}, {}, "line 1 has an empty item between two commas"},
        {"empty file", "", {}, {}, "it holds no item, so the module would be left blank"},
        {"blank lines only",
         "\r\n \r\n\r\n",
         {},
         {},
         "it holds no item, so the module would be left blank"},
        {"a folder", {}, startFolder.path(), {}, "it is a folder, not a file"},
        {"a FIFO", {}, fifo, {}, "it is not a regular file (a device or a pipe)"},
        {"/dev/zero", {}, "/dev/zero", {}, "it is not a regular file (a device or a pipe)"},
        {"larger than any image",
         {},
         huge,
         {},
         "it is larger than 8388608 bytes, far more than any module image"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        chosenImage = c.path.isEmpty() ? writeFile("update.enc", c.text) : c.path;
        const ImageFile image = ImageFile::read(chosenImage, ImageFile::Use::Verified);
        EXPECT_EQ(image.problem(), c.problem);
        EXPECT_EQ(image.items(), c.items);
        if (c.problem.isEmpty())
            continue; // the update tests pass a whole update with such an image

        pressUpdateModule();
        EXPECT_EQ(messageText(), "!!!! Cannot use the Update image " +
                                     QDir::toNativeSeparators(chosenImage) + ": " + c.problem +
                                     "\r\nNothing was sent to the module.\r\n");
        EXPECT_TRUE(failPicture()->isVisible());
        EXPECT_TRUE(updateButton()->isEnabled());
    }
    // The module heard the start-up probe and nothing else; its port was never reopened.
    EXPECT_EQ(modsim.receivedFrames(), QList<QByteArray>{"*?"});
    const QList<ModsimProcess::LogEntry> log = modsim.readLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto &e) { return e.dir == ModsimProcess::LogEntry::Open; }),
              1);
}

} // namespace
