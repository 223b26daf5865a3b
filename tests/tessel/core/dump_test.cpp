#include "tessel/core/scriptgenerators.h"
#include "tests/tessel/core/modulefixture.h"

#include <QElapsedTimer>

using namespace Tessel;

// Read Module Registers against the simulated module, and a device lost mid-run.

namespace {

using Dump = ModuleTest;

TEST_F(Dump, ReadsEveryRegisterButTheSkippedOnesInOrder)
{
    ASSERT_TRUE(connectModule({"--no-reply-at", "0010,013A"}));
    utility.setControllerText("b4"); // the header keeps the text as typed
    utility.setSpecialFunctionText("2");
    const ScriptResult dump = utility.readModuleRegisters();

    QString expected = "C b4\r\nS 02\r\n";
    QList<QByteArray> reads;
    for (int address = 0; address <= 0x13B; ++address) {
        if (ScriptGenerators::isSkippedInDump(address))
            continue;
        reads.append(bytes({0x2A, 0x52, 0xB4, 0x02, address >> 8, address & 0xFF, 0x00}));
        if (address == 0x10 || address == 0x13A)
            continue;
        // A register never written holds B4, then its address with 2 in the top nibble.
        expected += QString("W %1, B4%2\r\n")
                        .arg(address, 4, 16, QChar('0'))
                        .arg(0x2000 + address, 4, 16, QChar('0'))
                        .toUpper();
    }
    EXPECT_EQ(reads.size(), 310);
    EXPECT_EQ(bench.command, expected);
    // The typed result names every register with what it read, or that it did not answer.
    QString readBack = "C b4\r\nS 02\r\n";
    QStringList silent;
    for (const RegisterCheck &check : dump.checks) {
        if (check.outcome == RegisterCheck::Outcome::Read)
            readBack += "W " + check.address + ", " + check.read.value_or("?") + "\r\n";
        else
            silent << check.address + ":" + outcomeText(check.outcome);
    }
    EXPECT_EQ(readBack, expected);
    EXPECT_EQ(silent, QStringList({"0010:" + outcomeText(RegisterCheck::Outcome::NoReply),
                                   "013A:" + outcomeText(RegisterCheck::Outcome::NoReply)}));
    EXPECT_EQ(dump.verdict, Records::Verdict::Fail);
    EXPECT_EQ(bench.result, " No Reply from Module \r\n No Reply from Module \r\n");
    EXPECT_EQ(bench.controller, "B4");
    EXPECT_EQ(bench.progressMax, 315);
    EXPECT_FALSE(bench.progressShown);
    EXPECT_EQ(frames(311).mid(1), reads);

    // Generate Validation turns the dump into its own check.
    utility.generateValidation(bench.command);
    QString validation = "C b4\r\nS 02\r\n";
    for (const QString &line : expected.split("\r\n").mid(2, 308))
        validation += "V " + line.mid(2, 4) + "," + line.mid(8) + "\r\n";
    EXPECT_EQ(bench.command, expected + "\r\n" + validation);
}

TEST_F(Dump, ADeviceLostMidDumpIsReportedOnceAndEndsTheDump)
{
    // The probe and 39 reads are answered, then the device goes.
    ASSERT_TRUE(connectModule({"--hangup-after", "40"}));
    QElapsedTimer clock;
    clock.start();
    utility.readModuleRegisters();
    // Not a 0.06 s window for each of the 270 registers left.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(bench.status, " Connection to COM3 lost");
    EXPECT_FALSE(utility.port().PortOpen());
    EXPECT_TRUE(bench.command.startsWith("C B2\r\nS 00\r\nW 0000, B20000\r\n"));
    EXPECT_EQ(bench.command.count("\r\n"), 2 + 39);
    EXPECT_TRUE(bench.result.endsWith(" Com Port is not Opent \r\n"));
    EXPECT_EQ(bench.result.count("Opent"), 1);

    run("R 1\r\n");
    EXPECT_EQ(bench.result, " Com Port is not Opent \r\n");
}

} // namespace
