#include "tests/matrix/faultmatrix.h"

namespace FaultMatrix {

QString name(Operation operation)
{
    switch (operation) {
    case Operation::StartUpScan:
        return "StartUpScan";
    case Operation::ScanPort:
        return "ScanPort";
    case Operation::Read:
        return "Read";
    case Operation::Write:
        return "Write";
    case Operation::Validate:
        return "Validate";
    case Operation::Script:
        return "Script";
    case Operation::ResetAndSave:
        return "ResetAndSave";
    case Operation::Dump:
        return "Dump";
    case Operation::ManufacturingLoad:
        return "ManufacturingLoad";
    case Operation::Update:
        return "Update";
    case Operation::HolvarProbe:
        return "HolvarProbe";
    case Operation::HolvarRun:
        return "HolvarRun";
    case Operation::HolvarTest:
        return "HolvarTest";
    case Operation::HolvarDump:
        return "HolvarDump";
    case Operation::HolvarUpdate:
        return "HolvarUpdate";
    }
    return {};
}

QString name(Fault fault)
{
    switch (fault) {
    case Fault::Vanishes:
        return "Vanishes";
    case Fault::Silent:
        return "Silent";
    case Fault::ShortReply:
        return "ShortReply";
    case Fault::ExtraBytes:
        return "ExtraBytes";
    case Fault::SplitReply:
        return "SplitReply";
    case Fault::LateReply:
        return "LateReply";
    case Fault::CorruptWord:
        return "CorruptWord";
    case Fault::NoGo:
        return "NoGo";
    case Fault::NoReplyAt:
        return "NoReplyAt";
    }
    return {};
}

namespace {

// The same fault in every register-utility row: the probe stays answered (it is a text,
// gathered for a second), register answers misbehave.
const QStringList ShortReply{"--short-replies"};
const QStringList ExtraBytes{"--extra-bytes", "4"};
// Three answer bytes 50 ms apart fit the 0.6 s window, not the dump's 0.06 s; the
// 17-byte identification takes 0.85 s of the probe's second.
const QStringList SplitReply{"--byte-gap", "50"};
// After the 0.6 s window (and the dump's), inside the probe's second.
const QStringList LateReply{"--reply-delay", "800"};
const QStringList NoReplyAt01FF{"--no-reply-at", "01FF"};
const QString DumpsOwn =
    "a dump lists what it reads; a register that does not answer is its own edge";
const QStringList NoReplyAt0100{"--no-reply-at", "0100"};
// After the boot loader's one-second windows.
const QStringList LateBootReply{"--reply-delay", "1200"};

const QString NoReply = " No Reply from Module ";
const QString NotOpen = " Com Port is not Opent ";
const QString Lost = " Connection to COM3 lost";
const QString NoGoFault = "the register firmware never says \"go\"";
const QString NoCorruptWord = "nothing read back is compared";
const QString NoAnswer = "the module sends no answer to compare or shorten";

// A cell of the command-line program's rows, with the status it must end with.
Cell exits(int status, Cell cell)
{
    cell.exitStatus = status;
    return cell;
}

} // namespace

QList<Cell> cells()
{
    using O = Operation;
    using F = Fault;
    const QString found = "USB port found on COM3";
    const QString failedAtStart = "Failed to connect with the USB port to the K Module.";
    const QString failedOnScan = "Failed to connect with the USB port Module.";
    const QString readLine = "Read      B2:0001FF B201FF";
    const QString validated = "Validate B2:0001FF,B201FF  B201FF\r\n";
    const QString scriptEnd = "Read      B4:000100 B40100\r\n";
    const QString passed = "VERIFY PASSED";
    const QString failed = "VERIFY FAILED";
    // holvar's lines end in a bare line feed.
    const QString probed = "present  HLV K220 Module";
    const QString lostLine = " Com Port is not Opent \nerr:\n Connection to COM3 lost";
    const QString holvarEnd = "Read      B4:000100 B40100\n";
    const QString holvarOk = "\nOK\n";
    const QString holvarFail = "\nFAIL\n";
    return {
        {O::StartUpScan, F::Vanishes, {"--hangup-after", "1"}, Lost, found, 4},
        {O::StartUpScan, F::Silent, {"--silent"}, failedAtStart, found, 3},
        {O::StartUpScan, F::ShortReply, {}, {}, {}, 0, "the probe's answer is a text, not a word"},
        {O::StartUpScan, F::ExtraBytes, ExtraBytes, found, {}, 4},
        {O::StartUpScan, F::SplitReply, SplitReply, found, {}, 4},
        {O::StartUpScan, F::LateReply, {"--reply-delay", "1500"}, failedAtStart, found, 3},
        {O::StartUpScan, F::CorruptWord, {}, {}, {}, 0, NoCorruptWord},
        {O::StartUpScan, F::NoGo, {}, {}, {}, 0, NoGoFault},

        {O::ScanPort, F::Vanishes, {"--hangup-after", "2"}, Lost, found, 4},
        {O::ScanPort, F::Silent, {"--mute-after", "1"}, failedOnScan, found, 3},
        {O::ScanPort, F::ShortReply, {}, {}, {}, 0, "the probe's answer is a text, not a word"},
        {O::ScanPort, F::ExtraBytes, ExtraBytes, found, {}, 4},
        {O::ScanPort, F::SplitReply, SplitReply, found, {}, 4},
        {O::ScanPort, F::LateReply, {"--reply-delay", "1500"}, failedOnScan, found, 3},
        {O::ScanPort, F::CorruptWord, {}, {}, {}, 0, NoCorruptWord},
        {O::ScanPort, F::NoGo, {}, {}, {}, 0, NoGoFault},

        {O::Read, F::Vanishes, {"--hangup-after", "1"}, NotOpen, "Read ", 2},
        {O::Read, F::Silent, {"--mute-after", "1"}, NoReply, "Read ", 2},
        {O::Read, F::ShortReply, ShortReply, NoReply, "Read ", 2},
        {O::Read, F::ExtraBytes, ExtraBytes, readLine, {}, 2},
        {O::Read, F::SplitReply, SplitReply, readLine, {}, 2},
        {O::Read, F::LateReply, LateReply, NoReply, "Read ", 2},
        {O::Read,
         F::CorruptWord,
         {},
         {},
         {},
         0,
         "a read shows what came; there is nothing to check it against"},
        {O::Read, F::NoGo, {}, {}, {}, 0, NoGoFault},

        {O::Write, F::Vanishes, {"--hangup-after", "1"}, NotOpen, "Write ", 2},
        // A write is not answered: a silent module cannot be told from a healthy one.
        {O::Write, F::Silent, {"--mute-after", "1"}, "Write     B2:0001FF 00A5C3", {}, 2},
        {O::Write, F::ShortReply, {}, {}, {}, 0, NoAnswer},
        {O::Write, F::ExtraBytes, {}, {}, {}, 0, NoAnswer},
        {O::Write, F::SplitReply, {}, {}, {}, 0, NoAnswer},
        {O::Write, F::LateReply, {}, {}, {}, 0, NoAnswer},
        {O::Write, F::CorruptWord, {}, {}, {}, 0, NoAnswer},
        {O::Write, F::NoGo, {}, {}, {}, 0, NoGoFault},

        {O::Validate, F::Vanishes, {"--hangup-after", "1"}, NotOpen, "Validate ", 2},
        {O::Validate, F::Silent, {"--mute-after", "1"}, NoReply, "Validate ", 2},
        {O::Validate, F::ShortReply, ShortReply, NoReply, "Validate ", 2},
        {O::Validate, F::ExtraBytes, ExtraBytes, validated, {}, 2},
        {O::Validate, F::SplitReply, SplitReply, validated, {}, 2},
        {O::Validate, F::LateReply, LateReply, NoReply, "Validate ", 2},
        {O::Validate,
         F::CorruptWord,
         {"--corrupt-register", "01FF"},
         "Validate B2:0001FF,B201FF  B20200 ***",
         {},
         2},
        {O::Validate, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // The script writes, checks, resets (4 s) and reads; a vanishing module goes during
        // the reset.
        {O::Script, F::Vanishes, {"--hangup-after", "4"}, NotOpen, scriptEnd, 8},
        {O::Script, F::Silent, {"--mute-after", "1"}, NoReply, scriptEnd, 8},
        {O::Script, F::ShortReply, ShortReply, NoReply, scriptEnd, 8},
        {O::Script,
         F::ExtraBytes,
         ExtraBytes,
         "00A5C3  00A5C3\r\nResetting Module\r\n" + scriptEnd,
         {},
         8},
        {O::Script, F::SplitReply, SplitReply, scriptEnd, {}, 8},
        {O::Script, F::LateReply, LateReply, NoReply, scriptEnd, 8},
        {O::Script, F::CorruptWord, {"--corrupt-register", "01FF"}, "00A5C3  00A5C4 ***", {}, 8},
        {O::Script, F::NoGo, {}, {}, {}, 0, NoGoFault},

        {O::ResetAndSave,
         F::Vanishes,
         {"--hangup-after", "1"},
         " Com Port Has Not been Opened",
         {},
         3},
        // Neither frame is answered: the log is the one a healthy module gets.
        {O::ResetAndSave, F::Silent, {"--mute-after", "1"}, "Saving Register to EEprom", {}, 9},
        {O::ResetAndSave, F::ShortReply, {}, {}, {}, 0, NoAnswer},
        {O::ResetAndSave, F::ExtraBytes, {}, {}, {}, 0, NoAnswer},
        {O::ResetAndSave, F::SplitReply, {}, {}, {}, 0, NoAnswer},
        {O::ResetAndSave, F::LateReply, {}, {}, {}, 0, NoAnswer},
        {O::ResetAndSave, F::CorruptWord, {}, {}, {}, 0, NoAnswer},
        {O::ResetAndSave, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // The dump reads 310 registers with a 0.06 s window each.
        {O::Dump, F::Vanishes, {"--hangup-after", "40"}, NotOpen, {}, 4},
        {O::Dump, F::Silent, {"--mute-after", "1"}, NoReply, "W 0000", 23},
        {O::Dump, F::ShortReply, ShortReply, NoReply, "W 0000", 23},
        {O::Dump, F::ExtraBytes, ExtraBytes, "W 013B, B2013B", {}, 6},
        {O::Dump, F::SplitReply, SplitReply, NoReply, "W 0000", 23},
        {O::Dump, F::LateReply, LateReply, NoReply, "W 0000", 23},
        {O::Dump,
         F::CorruptWord,
         {},
         {},
         {},
         0,
         "the dump copies what it reads; there is nothing to check it against"},
        {O::Dump, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // The load scans (2 s), resets (4 s), writes and validates.
        {O::ManufacturingLoad,
         F::Vanishes,
         {"--hangup-after", "3"},
         "banner:FAIL",
         "banner:OK",
         10},
        {O::ManufacturingLoad, F::Silent, {"--mute-after", "2"}, NoReply, "banner:OK", 10},
        {O::ManufacturingLoad, F::ShortReply, ShortReply, NoReply, "banner:OK", 10},
        {O::ManufacturingLoad, F::ExtraBytes, ExtraBytes, "banner:OK", "banner:FAIL", 10},
        {O::ManufacturingLoad, F::SplitReply, SplitReply, "banner:OK", "banner:FAIL", 10},
        {O::ManufacturingLoad, F::LateReply, LateReply, NoReply, "banner:OK", 10},
        {O::ManufacturingLoad,
         F::CorruptWord,
         {"--corrupt-register", "01FF"},
         "banner:FAIL",
         "banner:OK",
         10},
        {O::ManufacturingLoad, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // 20 blanking words, 5 control words, 20 update words; a whole update takes about
        // 15 s of fixed waits, one that never hears "go" seven blanking checks more.
        // The device goes after ten words read back: reported as lost, not as a mismatch.
        {O::Update,
         F::Vanishes,
         {"--hangup-after", "67"},
         "Verifying EEPROM \r\n\r\n!!!! The USB port was lost: ",
         passed,
         25},
        {O::Update, F::Silent, {"--silent"}, "!!!! FAILED to Blank EEPROM ", passed, 35},
        {O::Update, F::ShortReply, ShortReply, failed, passed, 30},
        // The bytes after "go" stay pending and are read as the first word.
        {O::Update, F::ExtraBytes, ExtraBytes, failed, passed, 30},
        {O::Update, F::SplitReply, {"--byte-gap", "100"}, passed, failed, 30},
        {O::Update, F::LateReply, LateBootReply, failed, passed, 35},
        {O::Update, F::CorruptWord, {"--corrupt-word", "3"}, "Address 0003 = ", passed, 30},
        {O::Update, F::NoGo, {"--no-go"}, "!!!! FAILED to Blank EEPROM ", passed, 35},

        // holvar: the same faults, the same texts on its standard output and error, and
        // the exit status a production line acts on (0 only where the module passed).
        // "ports --probe" lists COM3: the module is gone before the probe, or answers.
        // The module takes the probe and goes without answering.
        exits(4, {O::HolvarProbe,
                  F::Vanishes,
                  {"--silent", "--hangup-after", "1"},
                  "  lost  no answer\n",
                  probed,
                  4}),
        exits(4, {O::HolvarProbe, F::Silent, {"--silent"}, "present  no answer", probed, 4}),
        {O::HolvarProbe, F::ShortReply, {}, {}, {}, 0, "the probe's answer is a text, not a word"},
        exits(0, {O::HolvarProbe, F::ExtraBytes, ExtraBytes, probed, {}, 4}),
        exits(0, {O::HolvarProbe, F::SplitReply, SplitReply, probed + "\n", {}, 4}),
        exits(4, {O::HolvarProbe, F::LateReply, {"--reply-delay", "1500"}, "no answer", probed, 4}),
        {O::HolvarProbe, F::CorruptWord, {}, {}, {}, 0, NoCorruptWord},
        {O::HolvarProbe, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // "run" of the matrix's script: probe, write, check, reset, read.
        exits(4, {O::HolvarRun, F::Vanishes, {"--hangup-after", "4"}, lostLine, holvarEnd, 10}),
        exits(1, {O::HolvarRun, F::Silent, {"--mute-after", "1"}, NoReply, holvarEnd, 10}),
        exits(1, {O::HolvarRun, F::ShortReply, ShortReply, NoReply, holvarEnd, 10}),
        exits(0, {O::HolvarRun, F::ExtraBytes, ExtraBytes, holvarEnd, {}, 10}),
        exits(0, {O::HolvarRun, F::SplitReply, SplitReply, holvarEnd, {}, 10}),
        exits(1, {O::HolvarRun, F::LateReply, LateReply, NoReply, holvarEnd, 10}),
        exits(1,
              {O::HolvarRun, F::CorruptWord, {"--corrupt-register", "01FF"}, "00A5C4 ***", {}, 10}),
        {O::HolvarRun, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // "test" of the station's file; its last line is the verdict.
        exits(4, {O::HolvarTest, F::Vanishes, {"--hangup-after", "3"}, holvarFail, holvarOk, 10}),
        exits(1, {O::HolvarTest, F::Silent, {"--mute-after", "2"}, holvarFail, holvarOk, 10}),
        exits(1, {O::HolvarTest, F::ShortReply, ShortReply, holvarFail, holvarOk, 10}),
        exits(0, {O::HolvarTest, F::ExtraBytes, ExtraBytes, holvarOk, holvarFail, 10}),
        exits(0, {O::HolvarTest, F::SplitReply, SplitReply, holvarOk, holvarFail, 10}),
        exits(1, {O::HolvarTest, F::LateReply, LateReply, holvarFail, holvarOk, 10}),
        exits(1, {O::HolvarTest,
                  F::CorruptWord,
                  {"--corrupt-register", "01FF"},
                  "00A5C4 ***",
                  holvarOk,
                  10}),
        {O::HolvarTest, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // "dump" to standard output (310 reads with their 0.06 s windows).
        exits(4, {O::HolvarDump, F::Vanishes, {"--hangup-after", "40"}, NotOpen, {}, 5}),
        exits(1, {O::HolvarDump, F::Silent, {"--mute-after", "1"}, NoReply, "W 0000", 25}),
        exits(1, {O::HolvarDump, F::ShortReply, ShortReply, NoReply, "W 0000", 25}),
        exits(0, {O::HolvarDump, F::ExtraBytes, ExtraBytes, "W 0025, B40025\n", NoReply, 6}),
        exits(1, {O::HolvarDump, F::SplitReply, SplitReply, NoReply, "W 0000", 25}),
        exits(1, {O::HolvarDump, F::LateReply, LateReply, NoReply, "W 0000", 25}),
        {O::HolvarDump,
         F::CorruptWord,
         {},
         {},
         {},
         0,
         "the dump copies what it reads; there is nothing to check it against"},
        {O::HolvarDump, F::NoGo, {}, {}, {}, 0, NoGoFault},

        // "update" of one module, as the upgrade tool's rows.
        exits(4, {O::HolvarUpdate,
                  F::Vanishes,
                  {"--hangup-after", "67"},
                  "Verifying EEPROM \n\n!!!! The USB port was lost: ",
                  passed,
                  25}),
        // No module behind the port: the probe before the update finds none, and nothing
        // of the update is sent (not "answered but failed").
        exits(4, {O::HolvarUpdate, F::Silent, {"--silent"}, "not updated, no answer", passed, 10}),
        exits(1, {O::HolvarUpdate, F::ShortReply, ShortReply, failed, passed, 30}),
        exits(1, {O::HolvarUpdate, F::ExtraBytes, ExtraBytes, failed, passed, 30}),
        exits(0, {O::HolvarUpdate, F::SplitReply, {"--byte-gap", "100"}, passed, failed, 30}),
        // Answers later than the probe's second: the probe before the update finds no
        // module there, as the upgrade tool's own search would not.
        exits(4,
              {O::HolvarUpdate, F::LateReply, LateBootReply, "not updated, no answer", passed, 10}),
        exits(1, {O::HolvarUpdate,
                  F::CorruptWord,
                  {"--corrupt-word", "3"},
                  "Address 0003 = ABC334   expected ABC333",
                  passed,
                  30}),
        exits(1,
              {O::HolvarUpdate, F::NoGo, {"--no-go"}, "!!!! FAILED to Blank EEPROM ", passed, 40}),

        // One read without an answer: the register utility's reads fail where they meet it,
        // a run's status and a test's banner with them (the test's file reads 0100 last).
        {O::StartUpScan, F::NoReplyAt, {}, {}, {}, 0, "the probe reads no register"},
        {O::ScanPort, F::NoReplyAt, {}, {}, {}, 0, "the probe reads no register"},
        {O::Read, F::NoReplyAt, NoReplyAt01FF, NoReply, "Read ", 2},
        {O::Write, F::NoReplyAt, {}, {}, {}, 0, NoAnswer},
        {O::Validate, F::NoReplyAt, NoReplyAt01FF, NoReply, "Validate ", 2},
        {O::Script, F::NoReplyAt, NoReplyAt0100, "Resetting Module\r\n" + NoReply, scriptEnd, 8},
        {O::ResetAndSave, F::NoReplyAt, {}, {}, {}, 0, NoAnswer},
        {O::Dump, F::NoReplyAt, {}, {}, {}, 0, DumpsOwn},
        {O::ManufacturingLoad, F::NoReplyAt, NoReplyAt0100, "banner:FAIL", "banner:OK", 10},
        {O::Update, F::NoReplyAt, {}, {}, {}, 0, "the boot loader reads no register"},
        {O::HolvarProbe, F::NoReplyAt, {}, {}, {}, 0, "the probe reads no register"},
        exits(1, {O::HolvarRun, F::NoReplyAt, NoReplyAt0100, NoReply, holvarEnd, 10}),
        exits(1, {O::HolvarTest, F::NoReplyAt, NoReplyAt0100, holvarFail, holvarOk, 10}),
        {O::HolvarDump, F::NoReplyAt, {}, {}, {}, 0, DumpsOwn},
        {O::HolvarUpdate, F::NoReplyAt, {}, {}, {}, 0, "the boot loader reads no register"},
    };
}

} // namespace FaultMatrix
