// The register utility's script interpreter fed arbitrary command box text, run as EXECUTE
// runs it. The port stays closed: every W, R, V, reset and save line then stops at its port
// check and reports it, so a run takes microseconds instead of the module's answer windows
// and settle times (0.6 s per read, seconds per reset), and the fuzzer reaches the parsing
// of every kind of line many thousand times a second. What the module answers is fuzzed
// on its own in the answer readers' target.
#include "link/cancellation.h"
#include "tessel/core/registerutility.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace Link;
using namespace Tessel;

namespace {

// The tools wait by processing events, so they run inside an application object; the
// port map is read from a folder of the fuzzer's own, in which no COM port exists.
void setUpOnce()
{
    static QTemporaryDir *configHome = [] {
        auto *dir = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "fuzz_script";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return dir;
    }();
    (void)configHome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpOnce();
    // The command box holds any character: pasted text is read as UTF-8.
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    SessionRecorder bench;
    Cancellation run;
    RegisterUtility utility(bench, run);
    bench.watch(utility.display());
    bench.command = script;
    utility.execute(bench.command);

    // The run ended, left the script as it was, and the port closed.
    if (utility.busy() || utility.port().PortOpen() || bench.command != script)
        std::abort();
    if (bench.progressShown || bench.progressVal < 0 || bench.progressVal > bench.progressMax)
        std::abort();
    // Every line the interpreter does not understand is marked in the log.
    qsizetype unrecognised = 0;
    forEachScriptLine(script, [&](QStringView line) {
        unrecognised += scriptCommand(line) == ScriptCommand::Unrecognised;
        return true;
    });
    if (bench.result.count(Texts::Unrecognised) < unrecognised)
        std::abort();
    return 0;
}
