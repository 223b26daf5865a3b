// The paced line: absolute arrival times one character apart.

#include "modsim/lineschedule.h"
#include "modsim/linkoptions.h"

#include <gtest/gtest.h>

using namespace Modsim;

TEST(LineSchedule, BytesArriveOneCharacterTimeApartOnAnAbsoluteSchedule)
{
    constexpr double c = kCharacterSeconds;
    EXPECT_NEAR(c, 0.0011458, 1e-7);

    LineSchedule line(c);
    line.push({1, 2, 3}, 10.0);
    // Handed over while the line is still busy: queued behind.
    line.push({4}, 10.0 + c);
    // Handed over after the line went idle: starts then, with a gap behind it.
    line.push({5, 6}, 20.0, 0.5);

    const auto all = line.arrived(100);
    const double expected[] = {10 + c, 10 + 2 * c, 10 + 3 * c, 10 + 4 * c, 20 + c, 20.5 + 2 * c};
    ASSERT_EQ(all.size(), 6u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].byte, i + 1);
        EXPECT_NEAR(all[i].time, expected[i], 1e-9) << "byte " << i;
    }

    // Only what has crossed by a moment is due; a late look does not shift the rest.
    EXPECT_EQ(line.arrived(10 + 2.5 * c).size(), 2u);
    line.drop(2);
    EXPECT_NEAR(line.nextArrival(), 10 + 3 * c, 1e-9);
}
