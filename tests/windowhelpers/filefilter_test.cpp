/*
 * Checks, case by case, that qtFileFilter turns a common dialog's "name|patterns" filter text into
 * Qt's "name (patterns)" entries joined by ";;".
 */
#include "windowhelpers/filefilter.h"

#include <gtest/gtest.h>

using namespace WindowHelpers;

TEST(FileFilter, CommonDialogFiltersBecomeQtFilters)
{
    struct Case
    {
        const char *given;
        const char *qt;
    };
    // A trailing "|" leaves an empty last part, which adds no entry; a lone name still lists every
    // file, and an empty text gives no entries at all.
    const Case cases[] = {
        // Names keep their blanks; *.* lists every file, also one without an extension.
        {"(*.cfg)|*.cfg| All Files|*.*", "(*.cfg) (*.cfg);; All Files (*)"},
        {"All Files (*.*)|*.*|Holvar Update Files (*.enc)|*.enc",
         "All Files (*.*) (*);;Holvar Update Files (*.enc) (*.enc)"},
        {"Images|*.enc;*.bin", "Images (*.enc *.bin)"},
        {"Scripts|*.cfg|", "Scripts (*.cfg)"},
        {"Everything", "Everything (*)"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qtFileFilter(c.given).toStdString(), c.qt) << c.given;
}
