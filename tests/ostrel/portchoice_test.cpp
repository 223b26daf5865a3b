/*
 * Checks StartUp::portFromSelectorText against a table of selector texts. Only a final character
 * from 1 to 9 picks a port, so "COM12" gives 2 and "COM10" gives 0. A trailing space or an
 * Arabic-Indic digit gives 0.
 */
#include "ostrel/core/toolstartup.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

TEST(PortChoice, TheLastCharacterOneToNineChoosesThePort)
{
    const struct
    {
        const char *text;
        int port;
    } cases[] = {
        {"", 0},      {"Set USB port", 0},     {"COM0", 0}, {"COM10", 0},
        {"COM12", 2}, {"USB on port COM3", 3}, {"COM9", 9}, {"7", 7},
        {"COM1 ", 0}, {"COM\u0661", 0}, // an Arabic-Indic one is not a decimal digit here
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartUp::portFromSelectorText(QString::fromUtf8(c.text)), c.port) << c.text;
}

} // namespace
