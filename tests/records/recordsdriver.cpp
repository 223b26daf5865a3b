// A stand-in front end for the records tests, until the command-line program carries the
// records command:
//   records_driver records <what follows "holvar records">
//   records_driver write --records FILE [--kind K] [--serial S] [--sku S] [--checks N]
//                        [--log-bytes N] [--hold | --hold-midway] [--fill-disk FILE]
// "write" runs the recorder as a front end does: begins a record, adds checks and log,
// queues its finish, prints the run's own result line, then collects whether the record was
// stored and reports on standard error when it was not (exit status 5). With --hold it stops after
// beginning and waits to be killed, as a run that dies half-way; with --hold-midway it first
// tells the module, the checks, a phase and the log, as a run that dies later. With
// --fill-disk, once the record is begun, FILE grows until its disk is full, as another
// program fills the disk while the run goes.
#include "holvar/recordscommand.h"
#include "records/recorder.h"
#include "records/recordstexts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace Holvar::RecordsCommand;
using namespace Records;

namespace {
int write(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"records", "records file", "file"},
                       {"kind", "kind", "kind", "test"},
                       {"serial", "serial", "serial"},
                       {"sku", "sku", "sku"},
                       {"checks", "number of checks", "n", "3"},
                       {"log-bytes", "size of the log", "n", "100"},
                       {"hold", "stop after beginning"},
                       {"hold-midway", "stop after the module, the checks, a phase and the log"},
                       {"fill-disk", "fill the disk after beginning", "file"}});
    parser.process(arguments);
    Kind kind = Kind::Test;
    kindFromText(parser.value("kind"), &kind);
    Recorder recorder(kind, "records_driver", "1.0", parser.value("records"));
    recorder.begin(
        {"COM3", "/dev/ttyUSB0", "KM220 V2.1", parser.value("sku"), parser.value("serial")});
    // A run that dies half-way has been going for a while: its record is on the disk.
    if (parser.isSet("hold") || parser.isSet("hold-midway") || parser.isSet("fill-disk"))
        recorder.waitBegun();
    if (parser.isSet("fill-disk")) {
        QFile fill(parser.value("fill-disk"));
        if (fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QByteArray block(4096, 'f');
            while (fill.write(block) == block.size()) {
            }
        }
    }
    std::printf("begun %s\n", qPrintable(recorder.record().id));
    std::fflush(stdout);
    if (parser.isSet("hold"))
        return QCoreApplication::exec();
    if (parser.isSet("hold-midway")) {
        // As a test run that found its module and read the SKU from its file, then hangs.
        recorder.setModule({"COM7", "/dev/ttyUSB1", "KM220 V2.1", "SKU-4711", ""});
        recorder.appendLog("probe: KM220 V2.1\n");
        for (int i = 0; i < parser.value("checks").toInt(); ++i) {
            recorder.addCheck({"V", "B4/00", QStringLiteral("%1").arg(i, 4, 16, QChar('0')),
                               "000000", "000000", "pass"});
            recorder.appendLog(QStringLiteral("V %1 pass\n").arg(i));
        }
        recorder.addPhase({"blanking", "pass", 2, 0, {}});
        recorder.appendLog("waiting for the module\n");
        return QCoreApplication::exec();
    }
    for (int i = 0; i < parser.value("checks").toInt(); ++i)
        recorder.addCheck({"V", "B4/00", QStringLiteral("%1").arg(i, 4, 16, QChar('0')).toUpper(),
                           "000000", "000000", "pass"});
    recorder.appendLog(QString(parser.value("log-bytes").toInt(), QChar('x')));
    recorder.queueFinish(Outcome::Complete, Verdict::Pass);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out << "OK\n";
    out.flush();
    const StoreResult result = recorder.result();
    if (!result.stored) {
        err << RecordsTexts::NotStored.arg(result.why) << '\n';
        return int(Holvar::ExitStatus::RecordNotStored);
    }
    return int(Holvar::ExitStatus::Success);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("write"))
        return write(arguments.mid(1));
    if (arguments.value(1) != QLatin1String("records")) {
        std::fprintf(stderr, "records_driver: records ... or write ...\n");
        return 2;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    return int(runRecordsCommand(arguments.mid(2), out, err));
}
