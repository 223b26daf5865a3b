/*
 * Runs `holvar records`: it parses the subcommand's options, checks the settings, opens the
 * records store and runs list, show, export or sync on it, while report is handed on before any of
 * this. Each subcommand's options are added to the parser before parsing, so an option meant for
 * another subcommand fails the parse. Usage problems go to the error stream with a pointer to the
 * matching help. list and export share one RecordFilter built from --kind to --until.
 * runRecordsCommand has the last word on the status and turns an unwritten standard output into a
 * failure.
 */
#include "holvar/recordscommand.h"

#include "holvar/helptext.h"
#include "holvar/holvartexts.h"
#include "holvar/recordsreport.h"
#include "holvar/textoutput.h"
#include "records/outputfile.h"
#include "records/recordcolumns.h"
#include "records/recordexport.h"
#include "records/recordsettings.h"
#include "records/recordstexts.h"
#include "records/recordstore.h"
#include "records/recorduploader.h"
#include "records/wholewrite.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace Holvar {

namespace RecordsCommand {

// True when any character is a C0 or C1 control, or a Unicode line or paragraph separator. For
// example "A12\r" is refused and "A 12" passes. An empty text has none.
bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

namespace {
// The subcommands that use this file's parser. report is not among them, because runSubcommand
// hands it on before parsing.
const QStringList Subcommands{QStringLiteral("list"), QStringLiteral("show"),
                              QStringLiteral("export"), QStringLiteral("sync")};

// What each subcommand's runner needs: the parser that read its options, and the two streams held
// by reference, so a Context must not outlive the streams passed to runSubcommand.
struct Context
{
    QCommandLineParser parser;
    QTextStream &out;
    QTextStream &err;
};

// Only list and export register these, so any of them given to show or sync fails the parse as an
// unknown option.
void addFilterOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {QStringLiteral("kind"), QStringLiteral("Only records of this kind: test, update, run."),
         QStringLiteral("kind")},
        {QStringLiteral("verdict"),
         QStringLiteral("Only records with this verdict: pass, fail, none."),
         QStringLiteral("verdict")},
        {QStringLiteral("station"), QStringLiteral("Only records of this station."),
         QStringLiteral("name")},
        {QStringLiteral("serial"), QStringLiteral("Only records of this unit serial."),
         QStringLiteral("serial")},
        {QStringLiteral("sku"), QStringLiteral("Only records of this SKU."), QStringLiteral("sku")},
        {QStringLiteral("operator"), QStringLiteral("Only records of this operator."),
         QStringLiteral("name")},
        {QStringLiteral("outcome"),
         QStringLiteral("Only records that ended so: complete, bad input, no module, device "
                        "lost, cancelled, interrupted, error, in progress."),
         QStringLiteral("outcome")},
        {QStringLiteral("limit"), QStringLiteral("At most this many records, the newest."),
         QStringLiteral("n")},
        {QStringLiteral("since"),
         QStringLiteral("Only records started at or after this time (ISO 8601; a date alone is "
                        "midnight UTC)."),
         QStringLiteral("time")},
        {QStringLiteral("until"), QStringLiteral("Only records started before this time."),
         QStringLiteral("time")},
    });
}

// A date alone is a UTC day, whatever the station's zone: a daily report picks the same
// records on every station of the line. A time without an offset is UTC too.
QDateTime timeFromText(const QString &text)
{
    // QDate reads the date part of a longer text too: only "yyyy-MM-dd" alone is a day.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Only an exact yyyy-MM-dd, ten characters long, is a day. A date followed by a time fails the
    // length check and is read below as a full ISO time.
    if (date.isValid() && text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A time without an offset or Z comes back as local time. Changing only its spec keeps the
    // clock figures and reads them as UTC, so 09:00 means 09:00 UTC on every station.
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    // An invalid result, for text that is no ISO date or time, makes readFilter refuse the option.
    return time;
}

// Reads the filter options; false with a message for a value that names nothing.
bool readFilter(const QCommandLineParser &parser, Records::RecordFilter *filter, QString *why)
{
    // Each enumerated option is checked only when given. An unset one leaves that field of the
    // filter untouched, and the first bad value stops the reading with its message.
    if (parser.isSet(QStringLiteral("kind"))) {
        Records::Kind kind;
        if (!Records::kindFromText(parser.value(QStringLiteral("kind")), &kind)) {
            *why = QStringLiteral("--kind must be test, update or run, not \"%1\"")
                       .arg(parser.value(QStringLiteral("kind")));
            return false;
        }
        filter->kind = kind;
    }
    if (parser.isSet(QStringLiteral("verdict"))) {
        Records::Verdict verdict;
        if (!Records::verdictFromText(parser.value(QStringLiteral("verdict")), &verdict)) {
            *why = QStringLiteral("--verdict must be pass, fail or none, not \"%1\"")
                       .arg(parser.value(QStringLiteral("verdict")));
            return false;
        }
        filter->verdict = verdict;
    }
    if (parser.isSet(QStringLiteral("outcome"))) {
        Records::Outcome outcome;
        if (!Records::outcomeFromText(parser.value(QStringLiteral("outcome")), &outcome)) {
            *why = QStringLiteral("--outcome must be complete, bad input, no module, device "
                                  "lost, cancelled, interrupted, error or in progress, not \"%1\"")
                       .arg(parser.value(QStringLiteral("outcome")));
            return false;
        }
        filter->outcome = outcome;
    }
    // toLongLong refuses trailing letters, so "10x", "0" and "-5" are all usage errors, found
    // before any record is read.
    if (parser.isSet(QStringLiteral("limit"))) {
        bool ok = false;
        filter->limit = parser.value(QStringLiteral("limit")).toLongLong(&ok);
        if (!ok || filter->limit <= 0) {
            *why = QStringLiteral("--limit must be a number of records, 1 or more, not \"%1\"")
                       .arg(parser.value(QStringLiteral("limit")));
            return false;
        }
    }
    // A serial or an operator is typed in or scanned: a control character in one (a line
    // break from a scanner) names no record and would break the tables.
    for (const char *name : {"operator", "station", "serial", "sku"}) {
        // An unset option reads as an empty value, which holds no control character, so this check
        // needs no isSet.
        if (hasControlCharacters(parser.value(QLatin1String(name)))) {
            *why = QStringLiteral("--%1 must not hold control characters").arg(QLatin1String(name));
            return false;
        }
    }
    filter->operatorName = parser.value(QStringLiteral("operator"));
    filter->station = parser.value(QStringLiteral("station"));
    filter->serial = parser.value(QStringLiteral("serial"));
    filter->sku = parser.value(QStringLiteral("sku"));
    // since and until are read alike and differ only in the field they fill. Per their help texts,
    // since is inclusive and until is exclusive.
    for (const char *name : {"since", "until"}) {
        const QString option = QLatin1String(name);
        if (!parser.isSet(option))
            continue;
        const QDateTime time = timeFromText(parser.value(option));
        if (!time.isValid()) {
            *why = QStringLiteral("--%1 must be an ISO 8601 date or time, not \"%2\"")
                       .arg(option, parser.value(option));
            return false;
        }
        (option == QLatin1String("since") ? filter->since : filter->until) = time;
    }
    return true;
}

// One indented line per input file. A negative size marks a file that could not be read, which
// gets no size or hash. The lines are joined with no final line feed, and printRecord adds it.
QString describeInputs(const QList<Records::InputFile> &inputs)
{
    QStringList lines;
    for (const Records::InputFile &input : inputs) {
        if (input.size < 0)
            lines.append(
                QStringLiteral("  %1: %2 (could not be read)").arg(input.role, input.name));
        else
            lines.append(QStringLiteral("  %1: %2, %3 bytes, sha256 %4")
                             .arg(input.role, input.name)
                             .arg(input.size)
                             .arg(input.sha256));
    }
    return lines.join(u'\n');
}

void printList(const QList<Records::Record> &records, QTextStream &out)
{
    // The first row is ListColumns' headings, so each record's cells must stay in that same order
    // or the table's columns mismatch.
    QList<QStringList> rows{Records::RecordsTexts::ListColumns};
    for (const Records::Record &record : records)
        rows.append({Records::utcText(record.started), record.station,
                     QString::number(record.sequence), Records::kindText(record.kind),
                     Records::outcomeText(record.outcome), verdictText(record.verdict),
                     record.serial, record.sku, record.id});
    out << TextOutput::columns(rows);
}

// What a record holds came from outside (a serial typed in, a module's identification, a
// file's name): shown to a person, a control character in it is an escape, never a command
// to the terminal.
void printRecord(const Records::Record &record, QTextStream &out)
{
    // Each field is its name padded to 16 columns, then the escaped value. An empty value still
    // prints its name, so most rows appear for every record.
    auto field = [&](const char *name, const QString &value) {
        out << QString::fromLatin1(name).leftJustified(16) << TextOutput::escaped(value) << '\n';
    };
    field("Record", record.id);
    field("Schema version", QString::number(record.schemaVersion));
    field("Kind", Records::kindText(record.kind));
    field("Station", QStringLiteral("%1 #%2").arg(record.station).arg(record.sequence));
    field("Operator", record.operatorName);
    field("Tool", QStringLiteral("%1 %2").arg(record.tool, record.toolVersion));
    if (!record.retryOf.isEmpty())
        field("Retry of", record.retryOf);
    // trimmed() drops the space left by an empty part, so a port with no device prints "COM3", not
    // "COM3 ".
    field("Port", QStringLiteral("%1 %2").arg(record.port, record.device).trimmed());
    field("Module", record.identification);
    field("SKU", record.sku);
    field("Serial", record.serial);
    field("Started",
          QStringLiteral("%1 (local offset %2)")
              .arg(Records::utcText(record.started), Records::offsetText(record.utcOffsetSeconds)));
    field("Ended", Records::utcText(record.ended));
    // A negative duration is shown as an empty field, not as a negative count of milliseconds.
    field("Duration",
          record.durationMs < 0 ? QString() : QStringLiteral("%1 ms").arg(record.durationMs));
    field("Outcome", Records::outcomeText(record.outcome));
    field("Verdict", verdictText(record.verdict));
    field("Error", record.error);
    if (!record.inputs.isEmpty())
        out << "Inputs\n" << TextOutput::escaped(describeInputs(record.inputs)) << '\n';
    if (!record.checks.isEmpty()) {
        out << "Checks\n";
        for (const Records::Check &check : record.checks)
            out << TextOutput::escaped(
                       QStringLiteral("  %1 %2 %3 expected %4 read %5: %6")
                           .arg(check.command, check.context, check.address,
                                check.expected.isEmpty() ? QStringLiteral("-") : check.expected,
                                check.read.isEmpty() ? QStringLiteral("-") : check.read,
                                check.outcome))
                << '\n';
    }
    if (!record.phases.isEmpty()) {
        out << "Phases\n";
        for (const Records::Phase &phase : record.phases) {
            QString line = QStringLiteral("  %1: %2, %3 words")
                               .arg(phase.name, phase.outcome)
                               .arg(phase.words);
            if (phase.checks > 0)
                line += QStringLiteral(", %1 checks").arg(phase.checks);
            if (!phase.firstFailingAddress.isEmpty())
                line += QStringLiteral(", first failing address %1").arg(phase.firstFailingAddress);
            out << TextOutput::escaped(line) << '\n';
        }
    }
    // The log as the operator saw it, its lines ending in a line feed alone.
    const QString log = TextOutput::escaped(TextOutput::plainLines(record.log));
    out << "Log\n" << log;
    // A log whose last line lacks a line feed gets one, so the next output starts on its own line.
    // An empty log prints only its heading.
    if (!log.isEmpty() && !log.endsWith(u'\n'))
        out << '\n';
}

// A listing's JSON leaves out what a listing does not read.
QJsonObject summaryJson(const Records::Record &record)
{
    // Starts from the full JSON and removes the key of every column marked as a detail, so a
    // column that becomes a detail leaves listings by itself.
    QJsonObject object = Records::toJson(record);
    for (const Records::RecordColumn &column : Records::recordColumns()) {
        if (column.isDetail())
            object.remove(QLatin1String(column.jsonKey));
    }
    return object;
}

ExitStatus usage(Context &c, const QString &why)
{
    // Always returns Usage. An unknown or empty subcommand points to the help of records itself.
    TextOutput::problemTo(c.err, why);
    // Help for a command that exists: "holvar records bogus --help" would describe nothing.
    const QString subcommand = c.parser.positionalArguments().value(0);
    c.err << QString(HolvarText::TryCommandHelp)
                 .arg(!Subcommands.contains(subcommand) ? QStringLiteral("records")
                                                        : QStringLiteral("records ") + subcommand)
          << '\n';
    return ExitStatus::Usage;
}

// Opens the records file that --records or the settings name: for writing (sync), or
// for reading alone, where a file that is not there is refused rather than made.
bool openStore(Context &c, const Records::RecordSettings &settings, Records::RecordStore &store,
               bool forWriting)
{
    // --records wins over the settings' path. An empty --records value also falls back to the
    // settings.
    QString path = c.parser.value(QStringLiteral("records"));
    if (path.isEmpty())
        path = settings.path;
    if (forWriting ? store.open(path) : store.openForReading(path))
        return true;
    // On failure only the store's error is printed here, and the caller returns RecordNotStored.
    TextOutput::problemTo(c.err, store.error());
    return false;
}

// Prints the store's own error. RecordNotStored sets a failing store apart from the operator's
// mistakes, which are Usage or BadInput.
ExitStatus storeFailed(Context &c, const Records::RecordStore &store)
{
    TextOutput::problemTo(c.err, store.error());
    return ExitStatus::RecordNotStored;
}

ExitStatus runList(Context &c, Records::RecordStore &store)
{
    Records::RecordFilter filter;
    QString why;
    // The filter is checked before anything is read, so a bad value prints nothing on standard
    // output.
    if (!readFilter(c.parser, &filter, &why))
        return usage(c, why);
    if (c.parser.isSet(QStringLiteral("json"))) {
        // Streamed: one record's summary at a time, however many there are.
        bool first = true;
        c.out << '[';
        const bool read = store.forEach(
            filter, false, Records::RecordStore::Order::NewestFirst,
            [&](const Records::Record &record) {
                c.out << (first ? "\n" : ",\n")
                      << QJsonDocument(summaryJson(record)).toJson(QJsonDocument::Compact);
                first = false;
                return true;
            });
        c.out << (first ? "]\n" : "\n]\n");
        // When the store fails partway, the array is already closed and still parses, yet the
        // status reports RecordNotStored.
        return read ? ExitStatus::Success : storeFailed(c, store);
    }
    // The table's columns fit its widest cell: the summaries are read first (a listing
    // holds no logs, and --limit bounds it).
    QList<Records::Record> records;
    if (!store.list(filter, &records))
        return storeFailed(c, store);
    // An empty listing prints NoRecords on standard output and still succeeds.
    if (records.isEmpty())
        c.out << Records::RecordsTexts::NoRecords << '\n';
    else
        printList(records, c.out);
    return ExitStatus::Success;
}

ExitStatus runShow(Context &c, Records::RecordStore &store)
{
    // Positional 0 is "show" itself, so the ids start at 1, and exactly one is required.
    const QStringList ids = c.parser.positionalArguments().mid(1);
    if (ids.size() != 1)
        return usage(c, QStringLiteral("records show takes one record id"));
    Records::Record record;
    switch (store.load(ids.first(), &record)) {
    case Records::RecordStore::Lookup::Found:
        break;
    // A missing or ambiguous id is BadInput, the operator's to correct. Only a store that cannot
    // be read gives RecordNotStored.
    case Records::RecordStore::Lookup::NotFound:
    case Records::RecordStore::Lookup::Ambiguous:
        TextOutput::problemTo(c.err, store.error());
        return ExitStatus::BadInput;
    case Records::RecordStore::Lookup::Failed:
        TextOutput::problemTo(c.err, store.error());
        return ExitStatus::RecordNotStored;
    }
    if (c.parser.isSet(QStringLiteral("json")))
        c.out << QJsonDocument(Records::toJson(record)).toJson(QJsonDocument::Indented);
    else
        printRecord(record, c.out);
    return ExitStatus::Success;
}

ExitStatus runExport(Context &c, Records::RecordStore &store)
{
    // --format has no default and is checked first, before the filter or --mode.
    const QString format = c.parser.value(QStringLiteral("format"));
    if (format != QLatin1String("csv") && format != QLatin1String("jsonl"))
        return usage(c, QStringLiteral("records export needs --format csv or --format jsonl"));
    Records::RecordFilter filter;
    QString why;
    if (!readFilter(c.parser, &filter, &why))
        return usage(c, why);
    QFileDevice::Permissions permissions;
    // --mode defaults to 600. Text that is no octal mode, such as "abc", is a usage error before
    // the output file is made.
    if (!Records::OutputFile::permissionsFromMode(c.parser.value(QStringLiteral("mode")),
                                                  &permissions))
        return usage(c, QStringLiteral("--mode must be an octal mode such as 600 or 640, not "
                                       "\"%1\"")
                            .arg(c.parser.value(QStringLiteral("mode"))));
    const bool csv = format == QLatin1String("csv");
    // Streamed oldest first, a few hundred records read at a time.
    auto write = [&](QTextStream &stream, const std::function<bool()> &healthy) {
        if (csv)
            Records::writeCsvHeader(stream);
        return store.forEach(filter, true, Records::RecordStore::Order::OldestFirst,
                             [&](const Records::Record &record) {
                                 if (csv)
                                     Records::writeCsvRecord(record, stream);
                                 else
                                     Records::writeJsonlRecord(record, stream);
                                 return healthy();
                             });
    };
    const QString output = c.parser.value(QStringLiteral("output"));
    // No --output, or "-", means standard output.
    if (output.isEmpty() || output == QLatin1String("-")) {
        const bool read = write(c.out, [&] { return c.out.status() == QTextStream::Ok; });
        // A failed standard output outranks a store failure: it gives BadInput and its own
        // message, even when reading also failed.
        if (c.out.status() != QTextStream::Ok) {
            TextOutput::problemTo(c.err,
                                  QStringLiteral("cannot write the export to standard output"));
            return ExitStatus::BadInput;
        }
        return read ? ExitStatus::Success : storeFailed(c, store);
    }
    // The export file appears whole or not at all: written beside it, renamed at the end.
    Records::OutputFile file(output);
    // Every write failure after opening goes through here. It cancels the file first and returns
    // BadInput, because the store itself was read.
    auto cannotWrite = [&](const QString &reason) {
        file.cancel();
        TextOutput::problemTo(c.err, QStringLiteral("cannot write %1: %2").arg(output, reason));
        return ExitStatus::BadInput;
    };
    if (!file.open(permissions))
        return cannotWrite(file.errorString());
    Records::WholeWrites whole(file.device());
    QTextStream stream(&whole);
    const bool read = write(stream, [&] {
        return stream.status() == QTextStream::Ok && file.device().error() == QFileDevice::NoError;
    });
    // Flushed before the check, so a write error still held in the stream's buffer shows now,
    // before commit.
    stream.flush();
    if (stream.status() != QTextStream::Ok || file.device().error() != QFileDevice::NoError)
        return cannotWrite(file.errorString());
    // A store failure cancels the file too, so a partial export never takes the output's place.
    // The write checks above take precedence.
    if (!read) {
        file.cancel();
        return storeFailed(c, store);
    }
    // Only a commit that succeeds gives the file at the output path. Its failure is reported like
    // any other write failure.
    if (!file.commit())
        return cannotWrite(file.errorString());
    return ExitStatus::Success;
}

ExitStatus runSync(Context &c, const Records::RecordSettings &settings, Records::RecordStore &store)
{
    // Sync without a configured server is a usage error, given before anything is sent.
    if (!settings.server.isConfigured()) {
        TextOutput::problemTo(c.err, Records::RecordsTexts::SyncNoServer);
        return ExitStatus::Usage;
    }
    // With --retry, retrySetAside is called first. If it fails, no upload is tried.
    if (c.parser.isSet(QStringLiteral("retry")) && !store.retrySetAside())
        return storeFailed(c, store);
    Records::RecordUploader uploader(store, settings.server);
    const Records::SyncResult result = uploader.sync();
    // Each record set aside in this sync is named with its reason.
    for (const auto &[id, reason] : result.setAside)
        TextOutput::problemTo(c.err, Records::RecordsTexts::SyncSetAside.arg(id, reason));
    // Records set aside before are off the server too: the sync did not go through.
    QList<std::pair<QString, QString>> waiting;
    const bool setAsideRead = store.setAsideRecords(&waiting);
    if (!setAsideRead)
        TextOutput::problemTo(c.err, store.error());
    // The earlier-set-aside note appears only when this sync set none aside itself. With 3 records
    // waiting from before and none new, SyncSetAsideEarlier is printed with 3.
    if (result.setAside.isEmpty() && setAsideRead && !waiting.isEmpty())
        TextOutput::problemTo(c.err,
                              Records::RecordsTexts::SyncSetAsideEarlier.arg(waiting.size()));
    for (const QString &warning : result.warnings)
        TextOutput::problemTo(c.err, warning);
    for (const QString &id : result.conflicts)
        TextOutput::problemTo(c.err, Records::RecordsTexts::SyncConflict.arg(id));
    if (!result.error.isEmpty())
        TextOutput::problemTo(c.err, result.error);
    // A count that could not be read is no count: the error above says why.
    if (result.pending >= 0)
        c.out << Records::RecordsTexts::SyncSummary.arg(result.sent)
                     .arg(result.alreadyThere)
                     .arg(result.pending)
              << '\n';
    // Success needs the upload to be ok, the set-aside list to be readable and nothing waiting in
    // it. A record set aside now or earlier makes the run RecordNotStored.
    return result.ok() && setAsideRead && waiting.isEmpty() ? ExitStatus::Success
                                                             : ExitStatus::RecordNotStored;
}
} // namespace

namespace {
ExitStatus runSubcommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // report goes to its own runner with the arguments after it, before any option here is
    // registered.
    if (args.value(0) == QLatin1String("report"))
        return runRecordsReport(args.mid(1), out, err);
    Context c{{}, out, err};
    QCommandLineParser &parser = c.parser;
    parser.setApplicationDescription(
        QStringLiteral("The station's records of tests, updates and runs."));
    HelpText::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, show ID, export, report or sync"));
    parser.addOption({QStringLiteral("records"),
                      QStringLiteral("Use this records file instead of the settings' one."),
                      QStringLiteral("file")});
    // Options are chosen from the raw first argument, before parsing. So "records --json list"
    // registers no --json and fails to parse.
    const QString subcommand = args.value(0);
    if (subcommand == QLatin1String("list") || subcommand == QLatin1String("export"))
        addFilterOptions(parser);
    if (subcommand == QLatin1String("list") || subcommand == QLatin1String("show"))
        parser.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
    if (subcommand == QLatin1String("sync"))
        parser.addOption({QStringLiteral("retry"),
                          QStringLiteral("Send the records the server refused before again.")});
    if (subcommand == QLatin1String("export")) {
        parser.addOption(
            {QStringLiteral("format"), QStringLiteral("csv or jsonl."), QStringLiteral("format")});
        parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                          QStringLiteral("Write to this file instead of standard output."),
                          QStringLiteral("file")});
        parser.addOption({QStringLiteral("mode"),
                          QStringLiteral("The output file's permissions, in octal (default "
                                         "600: its owner's alone)."),
                          QStringLiteral("mode"), QStringLiteral("600")});
    }
    // The program name is put in front because QCommandLineParser::parse takes the first element
    // as the program.
    if (!parser.parse(QStringList{QStringLiteral("holvar records")} + args))
        return usage(c, parser.errorText());
    // --help is answered before the other checks, so it works with an unknown subcommand and then
    // shows the help of records itself.
    if (parser.isSet(QStringLiteral("help"))) {
        out << HelpText::forCommand(parser,
                                    subcommand.isEmpty() || !Subcommands.contains(subcommand)
                                        ? QStringLiteral("records")
                                        : QStringLiteral("records ") + subcommand);
        return ExitStatus::Success;
    }
    // Any message from repeatedOption makes a usage error.
    if (const QString repeated = HelpText::repeatedOption(parser); !repeated.isEmpty())
        return usage(c, repeated);
    if (!Subcommands.contains(subcommand))
        return usage(
            c, subcommand.isEmpty()
                   ? QStringLiteral("records needs a command: list, show, export, report or sync")
                   : QStringLiteral("records has no command \"%1\"").arg(subcommand));
    // Only show takes a further positional argument, its id.
    if (subcommand != QLatin1String("show") && parser.positionalArguments().size() > 1)
        return usage(c, QStringLiteral("records %1 takes no further arguments").arg(subcommand));

    const Records::RecordSettings settings = Records::RecordSettings::load();
    // A settings-file problem stops every subcommand. A local problem stops them only when
    // --records does not name another file.
    if (!settings.fileProblem.isEmpty() ||
        (!settings.localProblem.isEmpty() && !parser.isSet(QStringLiteral("records")))) {
        TextOutput::problemTo(err, settings.localProblem);
        return ExitStatus::BadInput;
    }
    // The server settings matter only to sync; the station's records stay readable.
    if (subcommand == QLatin1String("sync") && !settings.problem.isEmpty()) {
        TextOutput::problemTo(err, settings.problem);
        return ExitStatus::BadInput;
    }
    Records::RecordStore store;
    // Only sync opens the store for writing.
    if (!openStore(c, settings, store, subcommand == QLatin1String("sync")))
        return ExitStatus::RecordNotStored;
    if (subcommand == QLatin1String("list"))
        return runList(c, store);
    if (subcommand == QLatin1String("show"))
        return runShow(c, store);
    if (subcommand == QLatin1String("export"))
        return runExport(c, store);
    // Anything that reaches here is sync, since the Subcommands check above let only the four
    // through.
    return runSync(c, settings, store);
}

} // namespace

ExitStatus runRecordsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ExitStatus status = runSubcommand(args, out, err);
    // What standard output did not take (a full disk under "records export > archive") leaves
    // the answer unwritten: never a success. A reader that went away (a pipe into head) is
    // no fault of the records.
    errno = 0;
    out.flush();
    // The Qt stream's status, the C stdio flush and stdout's error flag must all be clean for the
    // output to count as written.
    const bool written =
        out.status() == QTextStream::Ok && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written && errno != EPIPE) {
        TextOutput::problemTo(
            err, QString(HolvarText::CannotWrite)
                     .arg(HolvarText::StandardOutput,
                          QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO))));
        // A failure already reported keeps its own status. Only a Success becomes BadInput.
        if (status == ExitStatus::Success)
            status = ExitStatus::BadInput;
    }
    return status;
}

} // namespace RecordsCommand

} // namespace Holvar
