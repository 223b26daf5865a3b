/*
 * Checks how ImageFile turns text into 32-bit items: parse works on bytes in memory, read on a
 * file on disk. Each yields either the items or a problem text naming the line and quoting the
 * offending item. A result is usable exactly when its problem text is empty, and an unusable one
 * holds no items. Values are checked only against the 32-bit range here, so -1 and 16777216 parse
 * without complaint.
 */
#include "ostrel/core/imagefile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

struct ReadCase
{
    const char *name;
    QByteArray text;
    QList<qint32> items;
    QString problem; // empty: the file is usable
};

TEST(ImageFile, ReadsItemsOrSaysWhichLineIsWrong)
{
    const QList<ReadCase> cases = {
        {"one per line, final line end", "1\r\n2\r\n3\r\n", {1, 2, 3}, {}},
        {"comma separated on one line", "1,2,3", {1, 2, 3}, {}},
        {"blanks, blank lines, LF or CR alone", " 1 ,2\n\n\t3\r4", {1, 2, 3, 4}, {}},
        {"trailing comma before a line end", "1,2,\r\n3,\r\n", {1, 2, 3}, {}},
        {"the values the module words come from",
         "-1\r\n0\r\n291\r\n16777216\r\n",
         {-1, 0, 291, 16777216},
         {}},
        {"the ends of 32 bits", "2147483647,-2147483648", {2147483647, -2147483647 - 1}, {}},
        {"leading byte-order mark",
         "\xEF\xBB\xBF"
         "5\r\n",
         {5},
         {}},
        {"empty file", "", {}, {}},
        {"only line ends", "\r\n\r\n", {}, {}},
        {"letter in an item",
         "1\r\n2\r\n12x\r\n",
         {},
         "line 3 holds \"12x\", which is not a whole number"},
        {"fraction", "1.5", {}, "line 1 holds \"1.5\", which is not a whole number"},
        {"base prefix", "7\n0x10\n", {}, "line 2 holds \"0x10\", which is not a whole number"},
        {"minus alone", "-,3", {}, "line 1 holds \"-\", which is not a whole number"},
        {"blank inside an item", "1 2", {}, "line 1 holds \"1 2\", which is not a whole number"},
        {"empty item between commas", "1,,2", {}, "line 1 has an empty item between two commas"},
        {"too big for 32 bits",
         "4\r\n2147483648",
         {},
         "line 2 holds 2147483648, which does not fit a 32-bit integer"},
        {"too small for 32 bits",
         "-2147483649",
         {},
         "line 1 holds -2147483649, which does not fit a 32-bit integer"},
        {"line count with CR-only line ends",
         "1\r2\rX",
         {},
         "line 3 holds \"X\", which is not a whole number"},
        {"long garbage is cut short",
         QByteArray(40, 'z'),
         {},
         "line 1 holds \"zzzzzzzzzzzzzzzzzzzzzzzz...\", which is not a whole number"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageFile image = ImageFile::parse(c.text);
        EXPECT_EQ(image.problem(), c.problem);
        EXPECT_EQ(image.isUsable(), c.problem.isEmpty());
        EXPECT_EQ(image.items(), c.items); // an unusable file yields no items at all
    }
}

// A real file is read with the default use. A missing file's problem starts with the reason it
// cannot be read. A folder is refused, though its text is left unchecked here.
TEST(ImageFile, ReadsAFileOrSaysWhyItCannot)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("update.enc");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("7,8\r\n9\r\n");
    file.close();
    EXPECT_EQ(ImageFile::read(path).items(), QList<qint32>({7, 8, 9}));

    const ImageFile missing = ImageFile::read(folder.filePath("missing.enc"));
    EXPECT_FALSE(missing.isUsable());
    EXPECT_TRUE(missing.problem().startsWith("it cannot be read ("))
        << missing.problem().toStdString();

    const ImageFile directory = ImageFile::read(folder.path());
    EXPECT_FALSE(directory.isUsable());
}

} // namespace
