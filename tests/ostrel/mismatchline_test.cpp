#include "ostrel/core/imagetransfer.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

TEST(MismatchLine, ShowsTheLastHexDigitsOfIndexWordAndItem)
{
    const struct
    {
        qint64 index;
        qint32 readBack;
        qint32 expected;
        const char *line;
    } cases[] = {
        {5, 0xABCD, 0x12ABCD, "Address 0005 = 00ABCD   expected 12ABCD"},
        {70000, 0, 1, "Address 1170 = 000000   expected 000001"},
        // An item above 24 bits goes out as its low bits but never verifies.
        {0, 0, 16777216, "Address 0000 = 000000   expected 000000"},
        // A read-back that timed out.
        {2, ImageTransfer::NoWord, 291, "Address 0002 = FFFFFF   expected 000123"},
        {0, 16777215, -1, "Address 0000 = FFFFFF   expected FFFFFF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImageTransfer::mismatchLine(c.index, c.readBack, c.expected), c.line);
}

} // namespace
