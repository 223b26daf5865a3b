/*
 * Runs the holvar tool as a child process against simulated modules on mapped COM ports and checks
 * its run, test, convert, dump, diff and ports commands. Each test calls startModules with COM
 * numbers and simulator arguments, writes input files into the test folder with writeFile, then
 * runs holvar with arguments. It then checks the exit status, the output and error text, the JSON
 * record, and whether the simulator was sent any frames. The statuses seen are 0 for a pass, 1 for
 * a failed validation or a diff, 3 for rejected script lines and 4 for an incomplete dump.
 */
#include "tests/holvar/holvarprocess.h"

#include <QJsonArray>
#include <QSerialPort>

// run, test, dump and ports against simulated modules.

namespace {

using HolvarModule = HolvarTest;

// Selects controller B4 and special function 00, writes 123456 to register 01FF and validates that
// same value, so every step passes on a fresh module; other tests append lines to it.
const QByteArray PassingScript = "C B4\r\nS 00\r\nW 01FF, 123456\r\nV 01FF, 123456\r\n";

TEST_F(HolvarModule, RunPrintsTheResultBoxLinesAndPasses)
{
    // Only COM3 has a module, and no --port is given, so the tool has to find the module by
    // scanning.
    startModules({{3, {}}});
    writeFile("pass.txt", PassingScript);
    // Found as the window finds it: COM1 and COM2 have no device, COM3 answers.
    const HolvarResult result = holvar({"run", "pass.txt"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // There is one output line per script line, in script order; a Validate line shows the
    // expected value after the comma and the value read after the spaces.
    EXPECT_EQ(result.outLines(),
              QStringList({"Controller Changed to B4", "Special Function Changed to 00",
                           "Write     B4:0001FF 123456", "Validate B4:0001FF,123456  123456"}));
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
}

TEST_F(HolvarModule, RunJsonRecordsEachValidationAndFails)
{
    startModules({{2, {}}});
    // 0010 was never written: the module holds B40010 there.
    writeFile("fail.txt", PassingScript + "V 0010, 000000\r\nr 0010\r\n");
    const HolvarResult result =
        holvar({"run", "fail.txt", "--json", "--port", ports.devicePath("module2")});
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    const QJsonObject record = result.json();
    EXPECT_EQ(record["verdict"].toString(), "failed");
    EXPECT_EQ(record["port"].toString(), "COM2");
    EXPECT_EQ(record["device"].toString(), ports.devicePath("module2"));
    const QJsonArray validations = record["validations"].toArray();
    // There are only two entries because the trailing read line is logged but is not a validation.
    ASSERT_EQ(validations.size(), 2);
    EXPECT_EQ(validations[0].toObject(), (QJsonObject{{"controller", "B4"},
                                                      {"specialFunction", "00"},
                                                      {"address", "01FF"},
                                                      {"expected", "123456"},
                                                      {"read", "123456"},
                                                      {"passed", true}}));
    EXPECT_EQ(validations[1]["read"].toString(), "B40010");
    EXPECT_FALSE(validations[1]["passed"].toBool());
    const QJsonArray log = record["log"].toArray();
    // Each of the six script lines (C, S, W, V, V, r) leaves one log entry, so entry 4 is the
    // failing Validate, marked ***, and entry 5 is the lower-case read.
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[4].toString(), "Validate B4:000010,000000  B40010 ***");
    EXPECT_EQ(log[5].toString(), "Read      B4:000010 B40010");
}

// The whole script is read before the module is touched: every line that would be
// refused is named with its file line, and nothing is sent.
TEST_F(HolvarModule, RunRefusesRejectedLinesBeforeThePort)
{
    startModules({{1, {}}});
    writeFile("bad.txt", "C B4\r\nS 00\r\nW 01FF 123456\r\nX 12\r\nV 01FF, 123456\r\n");
    const HolvarResult result = holvar({"run", "bad.txt", "--port", "COM1"});
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.err.contains("bad.txt:3: Missing Comma Between Register and Data"))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("bad.txt:4: the line is not understood"))
        << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    // Index 0 is the first module started, here the one on COM1, which must have received nothing.
    EXPECT_TRUE(modsim.receivedFrames(0).isEmpty());

    // A .cfg's lines are named by the file's line, and the script's line read from it.
    writeFile("bad.cfg", "$SKU\r\nB4000010ZZZZZZ\r\n");
    const HolvarResult test = holvar({"test", "bad.cfg", "--port", "COM1"});
    EXPECT_EQ(test.status, 3);
    EXPECT_TRUE(test.err.contains("bad.cfg:2 (script line 4): Invalid Character in Data Field"))
        << test.err.toStdString();
    EXPECT_TRUE(modsim.receivedFrames(0).isEmpty());

    // A field wider than its width is said, and refused with --strict.
    writeFile("wide.txt", "C B4\r\nW 10000, 1\r\n");
    // Register 10000 has five digits, so convert warns, substitutes 0000 and still exits with 0.
    // With --strict, run refuses the same line before any frame is sent.
    const HolvarResult wide = holvar({"convert", "wide.txt", "wide.cfg"});
    EXPECT_EQ(wide.status, 0) << wide.err.toStdString();
    EXPECT_TRUE(
        wide.err.contains("wide.txt:2: register field 10000 has more than 4 digits; 0000 is used"))
        << wide.err.toStdString();
    // The data line is controller B4, special function 00, register 0000 and data 1 padded to
    // 000001, giving B4 00 0000 000001.
    EXPECT_EQ(readFile("wide.cfg"), "*C B4\r\nB4000000000001\r\n");
    EXPECT_EQ(holvar({"run", "wide.txt", "--port", "COM1", "--strict"}).status, 3);
    EXPECT_TRUE(modsim.receivedFrames(0).isEmpty());
}

TEST_F(HolvarModule, ManufacturingTestEndsWithOkOrFail)
{
    startModules({{3, {}}});
    // A .cfg holds the write as controller, special function, register and data (B4 00 01FF
    // 123456), followed by a script line marked with "*". good.cfg validates the value written;
    // bad.cfg expects 654321, which the module does not hold.
    writeFile("good.cfg", "B40001FF123456\r\n*V 01FF, 123456\r\n");
    writeFile("bad.cfg", "B40001FF123456\r\n*V 01FF, 654321\r\n");

    const HolvarResult ok = holvar({"test", "good.cfg"});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    const QStringList lines = ok.outLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), " Scanning COM Port");
    EXPECT_TRUE(lines.contains(" COM Port Located at COM  3"));
    EXPECT_TRUE(lines.contains(" Configuration Loaded "));
    EXPECT_EQ(lines.last(), "OK");

    const HolvarResult fail = holvar({"test", "bad.cfg", "--port", "COM3", "--json"});
    EXPECT_EQ(fail.status, 1);
    const QJsonObject record = fail.json();
    EXPECT_EQ(record["banner"].toString(), "FAIL");
    EXPECT_EQ(record["verdict"].toString(), "failed");
    EXPECT_TRUE(record["log"].toArray().contains(QJsonValue(" Validation Failure ")));
}

TEST_F(HolvarModule, DumpsOfTwoModulesDifferInTheirSavedRegisters)
{
    // Each saved line gives controller, special function, register and value. The COM3 module
    // starts from this file, while the COM2 module stays fresh and holds B4 followed by the
    // address in each register.
    writeFile("saved.txt", "B4 00 0005 123456\nB4 00 0100 000001\n");
    startModules({{2, {}}, {3, {"--eeprom", path("saved.txt")}}});

    const HolvarResult fresh = holvar({"dump", "--port", "COM2"});
    EXPECT_EQ(fresh.status, 0) << fresh.err.toStdString();
    const QStringList lines = fresh.outLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "C B4");
    EXPECT_EQ(lines[1], "S 00");
    EXPECT_EQ(lines[2], "W 0000, B40000");
    // A pipe gets plain lines: no progress line, no carriage returns.
    EXPECT_FALSE(fresh.out.contains('\r'));
    EXPECT_FALSE(fresh.out.contains('\x1b'));
    writeFile("fresh.txt", fresh.out);

    // With -o the dump goes to the file, so nothing is printed.
    const HolvarResult saved = holvar({"dump", "--port", "COM3", "-o", "saved.cfg"});
    EXPECT_EQ(saved.status, 0) << saved.err.toStdString();
    EXPECT_TRUE(saved.out.isEmpty());

    // --json names every register read with its value, as the dump read them.
    const HolvarResult json = holvar({"dump", "--port", "COM3", "--json"});
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonArray registers = json.json()["registers"].toArray();
    EXPECT_EQ(registers.size(), 310);
    EXPECT_TRUE(registers.contains(QJsonObject{{"address", "0005"}, {"value", "123456"}}));

    // The diff compares the fresh text dump with the saved .cfg and exits with 1 on a difference.
    // Each line gives controller:function, address, the first file's value and the second's.
    const HolvarResult diff = holvar({"diff", "fresh.txt", "saved.cfg"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.outLines(),
              QStringList({"B4:00 0005 B40005 123456", "B4:00 0100 B40100 000001"}));
}

TEST_F(HolvarModule, PortsListsTheMapAndWhoAnswers)
{
    // The COM2 module is silent: its port is present but it never answers.
    startModules({{2, {"--silent"}}, {3, {}}});
    // COM5 is mapped to a device path with no device behind it, so entry 4 reads absent.
    ports.map(5, ports.devicePath("unplugged"));
    // Another program holds COM2.
    QSerialPort holder(ports.devicePath("module2"));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    const HolvarResult result = holvar({"ports", "--probe", "--json"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    const QJsonArray entries = result.json()["ports"].toArray();
    // There is one entry per port from COM1 to COM16, indexed from 0.
    ASSERT_EQ(entries.size(), 16);
    EXPECT_EQ(entries[0]["state"].toString(), "absent");
    EXPECT_EQ(entries[1]["state"].toString(), "held by another program");
    EXPECT_EQ(entries[2]["state"].toString(), "present");
    EXPECT_TRUE(entries[2]["answered"].toBool());
    EXPECT_EQ(entries[2]["identification"].toString(), "HLV K220 Module");
    EXPECT_EQ(entries[4]["device"].toString(), ports.devicePath("unplugged"));
    EXPECT_EQ(entries[4]["state"].toString(), "absent");

    // Once released, COM2 probes as present with no answer, because its module is silent.
    holder.close();
    const HolvarResult plain = holvar({"ports", "--probe"});
    const QStringList lines = plain.outLines();
    ASSERT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines[1].endsWith("present  no answer")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("present  HLV K220 Module")) << lines[2].toStdString();
}

} // namespace

TEST_F(HolvarModule, DumpThatDoesNotCompleteLeavesTheFileAsItWas)
{
    // The cable is pulled during the dump: the good dump already in the file must survive.
    const QByteArray good = "good dump\r\n";
    writeFile("module.cfg", good);
    // The simulator hangs up partway through the dump; the tool must then exit with 4 and leave
    // the existing file untouched.
    startModules({{3, {"--hangup-after", "40"}}});

    const HolvarResult result = holvar({"dump", "--port", "COM3", "-o", "module.cfg"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(readFile("module.cfg"), good);
    EXPECT_TRUE(result.err.contains("module.cfg: not written, the dump did not complete"))
        << result.err.toStdString();
}
