#include "windowhelpers/twips.h"

#include <gtest/gtest.h>

using namespace WindowHelpers;

// Twips go to the nearest pixel, 15 to a pixel; a half pixel goes up.
TEST(Twips, GoToTheNearestPixel)
{
    const struct
    {
        int twips, pixels;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {4092, 273}, {7425, 495}};
    for (const auto &c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(twipsRect(4245, 2625, 1467, 345), QRect(283, 175, 98, 23));
    EXPECT_EQ(pixelsToTwips(-3), -45); // a window left of the screen's edge
}
