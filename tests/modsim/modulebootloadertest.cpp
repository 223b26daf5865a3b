// The boot loader: entering and leaving it, loads, the ready check and the read-back.

#include "tests/modsim/moduletesthelpers.h"

#include <gtest/gtest.h>

using namespace Modsim;
using namespace Modsim::testing;

namespace {

// The answer to a boot read once the last completed load has finished programming and the ready
// check passes.
const Bytes kGo = bytes("go");

// A module in its boot loader with the options of the test.
class BootLoaderTest : public ::testing::Test
{
protected:
    // Forces the fixed programming time over whatever the case passes, builds the module through
    // instant() and enters the boot loader. Calling start again replaces the previous module, so
    // one test can run several cases.
    void start(ModuleOptions options = {})
    {
        options.programmingSeconds = kProgramming;
        m_module.emplace(instant(std::move(options)));
        enterBootLoader(*m_module);
    }
    // Sends the boot read at the given time in seconds and returns the answer, empty when the
    // module stays quiet.
    Bytes bootRead(double time) { return answerTo(*m_module, kBootRead, time); }

    static constexpr double kProgramming = 0.5;
    std::optional<Module> m_module;
};

} // namespace

// *U only sets the boot mode flag, and the firmware keeps answering register reads until a *#
// reset. Leaving needs *B and then another reset.
TEST(ModuleModes, BootModeTakesEffectAtTheReset)
{
    Module module(instant());
    answerTo(module, bytes("*U"));
    EXPECT_TRUE(module.bootModeFlag());
    EXPECT_FALSE(module.inBootLoader()) << "the firmware runs until the reset";
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0, 0x01FF)).size(), 3u);

    answerTo(module, bytes("*#"));
    EXPECT_TRUE(module.inBootLoader());
    EXPECT_TRUE(answerTo(module, readFrame(0xB4, 0, 0x01FF)).empty())
        << "the boot loader takes no register reads";
    answerTo(module, bytes("*#"));
    EXPECT_TRUE(module.inBootLoader()) << "boot mode stays set over further resets";

    answerTo(module, bytes("*B"));
    EXPECT_TRUE(module.inBootLoader());
    answerTo(module, bytes("*#"));
    EXPECT_FALSE(module.inBootLoader());
    // Back in the firmware, an unwritten register answers with the read's first and third
    // arguments joined into three bytes.
    EXPECT_EQ(answerTo(module, readFrame(0xB4, 0, 0x01FF)), word(0xB401FF));
}

TEST(ModuleModes, BootLoaderAlsoAnswersTheProbe)
{
    Module module(instant());
    enterBootLoader(module);
    EXPECT_EQ(answerTo(module, bytes("*?")), bytes(ModuleOptions().identification));
}

TEST_F(BootLoaderTest, BootReadIsSixBytesLong)
{
    start();
    loadImage(*m_module, {1}, 0);
    // receive must take kBootRead as exactly one frame and pair it with its answer.
    const auto exchanges = m_module->receive(kBootRead, 1);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].frame, kBootRead);
    EXPECT_EQ(exchanges[0].answer, kGo);
}

// After a load at t=10 the module is quiet until 10.5. Successive reads then return go, then the
// image words in order, then nothing.
TEST_F(BootLoaderTest, GoAfterProgrammingThenTheImageWordByWord)
{
    start();
    EXPECT_TRUE(bootRead(0).empty()) << "nothing loaded since the reset";
    loadImage(*m_module, {0x0A0B0C, 0xFFFFFF, 0}, 10);
    EXPECT_EQ(m_module->bootLoader().lastImage(),
              (std::vector<std::uint32_t>{0x0A0B0C, 0xFFFFFF, 0}));

    EXPECT_TRUE(bootRead(10 + kProgramming / 2).empty()) << "still programming";
    EXPECT_EQ(bootRead(10 + kProgramming), kGo);
    EXPECT_EQ(bootRead(11), word(0x0A0B0C));
    EXPECT_EQ(bootRead(11), word(0xFFFFFF));
    EXPECT_EQ(bootRead(11), word(0));
    EXPECT_TRUE(bootRead(11).empty()) << "past the last word";
}

TEST_F(BootLoaderTest, ReadBackIsOfTheLastCompletedLoad)
{
    start();
    loadImage(*m_module, {1, 2}, 0);
    loadImage(*m_module, {7, 8, 9}, 0);
    EXPECT_EQ(m_module->bootLoader().loadsCompleted(), 2);
    EXPECT_EQ(bootRead(1), kGo);
    EXPECT_EQ(bootRead(1), word(7));

    // A load cut short by a reset leaves the programmed image as it was.
    answerTo(*m_module, bytes({'*', 'x', 0x88, 0, 0, '*', 'y', 0, 0, 5, '*', '#'}), 2);
    EXPECT_TRUE(bootRead(3).empty()) << "a reset ends the read-back";
    EXPECT_EQ(m_module->bootLoader().lastImage(), (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(m_module->bootLoader().loadsCompleted(), 2);
}

// A load with no words still completes and earns go, after which there is nothing to read back.
TEST_F(BootLoaderTest, EmptyImageStillEarnsGo)
{
    start();
    loadImage(*m_module, {}, 0);
    EXPECT_EQ(bootRead(1), kGo);
    EXPECT_TRUE(bootRead(1).empty());
}

// Without a load begin the loader accepts, neither the words nor the end count, so no load
// completes and boot reads stay silent.
TEST_F(BootLoaderTest, StrayLoadFramesAreIgnored)
{
    start();
    // Words and a load end without a load begin, and a begin for another device.
    answerTo(*m_module, bytes({'*', 'y', 0, 0, 1, '*', 'z', '*', 'x', 0x89, 0, 0, '*', 'z'}), 0);
    EXPECT_EQ(m_module->bootLoader().loadsCompleted(), 0);
    EXPECT_TRUE(bootRead(1).empty());
}

// Each case loads the same one-word image a given number of times at t=0, then checks once a
// second from t=1. goFromCheck 3 withholds go from the first two checks. noGoAfterLoads {2}
// withholds it only while load 2 is the last one, and noGo withholds it always.
TEST_F(BootLoaderTest, GoOptions)
{
    struct Case
    {
        const char *what;
        ModuleOptions options;
        int loads;
        // For each ready check after the last load (one a second), whether it hears "go".
        std::vector<bool> checks;
    };
    ModuleOptions fromThird;
    fromThird.goFromCheck = 3;
    ModuleOptions notAfterSecond;
    notAfterSecond.noGoAfterLoads = {2};
    ModuleOptions never;
    never.noGo = true;
    const Case cases[] = {
        {"healthy", {}, 1, {true}},
        {"go from the third check", fromThird, 1, {false, false, true}},
        {"no go after load 2: load 1", notAfterSecond, 1, {true}},
        {"no go after load 2: load 2", notAfterSecond, 2, {false, false, false, false}},
        {"no go after load 2: load 3", notAfterSecond, 3, {true}},
        {"never go", never, 1, {false, false, false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        start(c.options);
        for (int load = 0; load < c.loads; ++load)
            loadImage(*m_module, {0x123456}, 0);
        double time = 1;
        for (std::size_t check = 0; check < c.checks.size(); ++check, ++time)
            EXPECT_EQ(bootRead(time) == kGo, c.checks[check]) << c.what << ", check " << check + 1;
    }
}

// corruptWordIndex 1 makes the second word read back one higher. 0xFFFFFF plus one wraps to
// 0x000000 within the three-byte word.
TEST_F(BootLoaderTest, CorruptWordComesBackOneHigher)
{
    ModuleOptions options;
    options.corruptWordIndex = 1;
    start(options);
    loadImage(*m_module, {0x10, 0xFFFFFF, 0x30}, 0);
    EXPECT_EQ(bootRead(1), kGo);
    EXPECT_EQ(bootRead(1), word(0x10));
    EXPECT_EQ(bootRead(1), word(0x000000));
    EXPECT_EQ(bootRead(1), word(0x30));
}
