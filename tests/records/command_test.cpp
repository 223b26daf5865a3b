/*
 * Tests the "records" subcommand: listing with filters, showing one record, CSV and JSONL export,
 * usage and input errors, control-character escaping, and damaged records files. Most tests run
 * the command in-process through records(), which returns the exit status and what was written to
 * each stream. Tests that change the time zone, the file-size limit or the signal disposition go
 * through fixture.runDriver, which takes a setup callback for those changes. The fixture class
 * first stores six records in the settings' default records file and keeps them in `written` in
 * the order they were stored. Tests then compare ids and fields against those copies.
 */
#include "holvar/recordscommand.h"
#include "records/recordexport.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace Holvar::RecordsCommand;
using namespace Records;

namespace {
// Base start time: SetUp starts record i exactly i hours after it, so a record's index is also its
// offset in hours.
const QDateTime Noon(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// What one in-process command left behind: the exit status as an int, and everything written to
// standard output and standard error.
struct Result
{
    int status;
    QString out;
    QString err;
};

// Runs the command with text streams bound to the result's strings; the flushes are needed because
// QTextStream buffers, and without them out or err could come back short or empty.
Result records(const QStringList &args)
{
    Result result;
    QTextStream out(&result.out), err(&result.err);
    result.status = int(runRecordsCommand(args, out, err));
    out.flush();
    err.flush();
    return result;
}

// Reads RFC 4180 text back into rows of fields.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A two-state scanner: outside quotes a comma ends a field and CRLF ends a row; inside quotes
    // everything is literal except a doubled quote, so "a""b" reads as a"b. A row is only kept
    // when a CRLF closes it, so every parsed text must end with one.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The bound check keeps a closing quote at the very end of the text from reading past
            // it.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += c, ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.append(field), field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.append(field), field.clear();
            rows.append(row), row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// A station with six records of two units, in the settings' default records file.
class RecordsCommand : public ::testing::Test
{
protected:
    // Each record is first begun as InProgress, which gives it a sequence, and then finished with
    // its full content, as a run would do.
    void SetUp() override
    {
        RecordStore store;
        ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
        // From this table, SN1 has records 0, 1 and 5, SN2 has 2 and 3, the failures are 2 and 5,
        // and bench-8 holds 3, 4 and 5; the filter cases below rest on these sets.
        const struct
        {
            Kind kind;
            QString serial;
            Verdict verdict;
            QString station;
        } rows[] = {
            {Kind::Test, "SN1", Verdict::Pass, "bench-7"},
            {Kind::Update, "SN1", Verdict::Pass, "bench-7"},
            {Kind::Test, "SN2", Verdict::Fail, "bench-7"},
            {Kind::Test, "SN2", Verdict::Pass, "bench-8"},
            {Kind::Run, "", Verdict::None, "bench-8"},
            {Kind::Update, "SN1", Verdict::Fail, "bench-8"},
        };
        for (int i = 0; i < 6; ++i) {
            Record record =
                RecordsFixture::sampleRecord(rows[i].kind, rows[i].serial, Noon.addSecs(3600 * i));
            record.verdict = rows[i].verdict;
            record.station = rows[i].station;
            // Record 2's error holds a comma and quotes, so the CSV export must quote it and
            // parseCsv must undo that.
            if (i == 2)
                record.error = "Validate 01FF, expected \"000000\"";
            // begin fills in the sequence on its own copy; it is copied back so that `written`
            // equals the stored record in the equality checks below.
            Record begun = record;
            begun.outcome = Outcome::InProgress;
            ASSERT_TRUE(store.begin(&begun));
            record.sequence = begun.sequence;
            ASSERT_TRUE(store.finish(record));
            written.append(record);
        }
    }

    // Returns the ids in the order the JSON listing gives them, so a comparison also checks the
    // newest-first order; a nonzero status is reported but the ids are still returned.
    QStringList idsListed(const QStringList &args)
    {
        const Result result = records(QStringList{"list", "--json"} + args);
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
        QStringList ids;
        for (const QJsonValue &value : QJsonDocument::fromJson(result.out.toUtf8()).array())
            ids.append(value.toObject().value("id").toString());
        return ids;
    }
    // Maps indexes into `written` to record ids, in the order given.
    QStringList ids(std::initializer_list<int> indexes)
    {
        QStringList list;
        for (int i : indexes)
            list.append(written[i].id);
        return list;
    }

    // Owns the temporary root, the settings and the default records path; every test gets a fresh
    // one.
    RecordsFixture fixture;
    QList<Record> written;
};
} // namespace

TEST_F(RecordsCommand, ListFiltersNewestFirst)
{
    // The time case shows the bounds: --since 14:00 keeps record 2, which starts exactly then, and
    // --until 16:00 drops record 4, which also starts exactly then, leaving 3 and 2. So --since is
    // inclusive and --until is exclusive.
    const struct
    {
        QStringList args;
        QStringList expected;
    } cases[] = {
        {{}, ids({5, 4, 3, 2, 1, 0})},
        {{"--serial", "SN1"}, ids({5, 1, 0})}, // a unit's history
        {{"--sku", "KM220-A", "--kind", "test"}, ids({3, 2, 0})},
        {{"--verdict", "fail"}, ids({5, 2})},
        {{"--station", "bench-8", "--kind", "update"}, ids({5})},
        {{"--since", "2026-12-01T14:00:00Z", "--until", "2026-12-01T16:00:00.000Z"}, ids({3, 2})},
        {{"--since", "2026-12-02"}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsListed(c.args), c.expected) << c.args.join(' ').toStdString();

    // Without --json the listing is a table: a header line, then one line per SN2 record, newest
    // first.
    const Result table = records({"list", "--serial", "SN2"});
    EXPECT_EQ(table.status, 0);
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].simplified().startsWith("STARTED (UTC) STATION SEQ KIND OUTCOME VERDICT"))
        << lines[0].toStdString();
    // The first data line is record 3, three hours after Noon, on bench-8; its id ends the line.
    EXPECT_TRUE(lines[1].startsWith("2026-12-01T15:00:00.000Z  bench-8"));
    EXPECT_TRUE(lines[1].endsWith(written[3].id));
    // An empty result is a message on standard output with status 0, not an error.
    EXPECT_EQ(records({"list", "--serial", "nobody"}).out, "No records.\n");
}

TEST_F(RecordsCommand, ShowGivesTheWholeRecord)
{
    const Record &update = written[1];
    // Only the first eight characters of the id are given, so show must accept a unique prefix.
    const Result text = records({"show", update.id.left(8)});
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    for (const QString &part :
         {"Record          " + update.id, QString("Station         bench-7 #2"),
          QString("Started         2026-12-01T13:00:00.000Z (local offset +01:00)"),
          QString("  configuration: km220.cfg, 120 bytes, sha256 ") + QString(64, 'a'),
          QString("  V B4/00 01FF expected 000000 read 000000: pass"),
          QString("  verify: fail, 8192 words, first failing address 0x0100"),
          QString("  blanking: pass, 8192 words, 3 checks"),
          // holvar writes plain lines: the log's carriage returns are left out
          "Log\n" + QString(update.log).remove('\r')})
        EXPECT_TRUE(text.out.contains(part)) << part.toStdString() << "\n"
                                             << text.out.toStdString();

    // The JSON form must round-trip through fromJson to a record equal to the stored one.
    const Result json = records({"show", update.id, "--json"});
    Record read;
    QString why;
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(json.out.toUtf8()).object(), &read, &why))
        << why.toStdString();
    EXPECT_EQ(read, update);

    const Result unknown = records({"show", "ffffffff"});
    // An unknown id exits with status 3, not the usage status 2, and an empty id is treated the
    // same way.
    EXPECT_EQ(unknown.status, 3);
    EXPECT_EQ(unknown.err, "holvar: no record has the id ffffffff\n");
    EXPECT_EQ(records({"show", ""}).status, 3);
}

TEST_F(RecordsCommand, ExportsReadBack)
{
    const QString jsonl = fixture.path("all.jsonl");
    ASSERT_EQ(records({"export", "--format", "jsonl", "--output", jsonl}).status, 0);
    QFile file(jsonl);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Each line is parsed on its own, so each record must be a single line of JSON.
    ASSERT_EQ(lines.size(), 7); // six records, oldest first, and the final line break
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 6; ++i) {
        Record read;
        QString why;
        ASSERT_TRUE(fromJson(QJsonDocument::fromJson(lines[i]).object(), &read, &why))
            << why.toStdString();
        EXPECT_EQ(read, written[i]);
        EXPECT_EQ(QJsonDocument::fromJson(lines[i]).object().value("schema_version").toInt(), 2);
    }

    // Filtered to SN2, the export holds records 2 and 3 with three checks each.
    const Result csv = records({"export", "--format", "csv", "--serial", "SN2"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QList<QStringList> rows = parseCsv(csv.out);
    ASSERT_EQ(rows.size(), 1 + 2 * 3); // header, then one row per check
    EXPECT_EQ(rows[0], csvColumns());
    const auto column = [&](const char *name) { return int(csvColumns().indexOf(name)); };
    for (int r = 1; r < rows.size(); ++r) {
        // Rows 1–3 belong to record 2 and rows 4–6 to record 3, so the export runs oldest first;
        // for example, r = 4 gives record 3 and check (4 − 1) % 3 = 0.
        const Record &record = written[r <= 3 ? 2 : 3];
        const Check &check = record.checks[(r - 1) % 3];
        ASSERT_EQ(rows[r].size(), csvColumns().size());
        EXPECT_EQ(rows[r][column("schema_version")], "2");
        EXPECT_EQ(rows[r][column("record_id")], record.id);
        // Every row repeats its record's fields; for record 2 this is the error with the comma and
        // quotes.
        EXPECT_EQ(rows[r][column("error")], record.error);
        EXPECT_EQ(rows[r][column("address")], check.address);
        EXPECT_EQ(rows[r][column("read")], check.read);
        EXPECT_EQ(rows[r][column("check_outcome")], check.outcome);
    }
    // A record without checks still has its row.
    QList<Record> bare{written[4]};
    // With its checks cleared, the record must still produce one row, so the export here gives the
    // header plus one row.
    bare[0].checks.clear();
    QString text;
    QTextStream stream(&text);
    writeCsv(bare, stream);
    stream.flush();
    EXPECT_EQ(parseCsv(text).size(), 2);
}

TEST_F(RecordsCommand, UsageAndInputErrors)
{
    const struct
    {
        QStringList args;
        int status;
        QString says;
    } cases[] = {
        {{}, 2, "records needs a command"},
        {{"erase"}, 2, "records has no command \"erase\""},
        {{"list", "--kind", "repair"}, 2, "--kind must be test, update or run, not \"repair\""},
        {{"list", "--since", "yesterday"}, 2, "--since must be an ISO 8601 date or time"},
        {{"list", "extra"}, 2, "records list takes no further arguments"},
        {{"list", "--format", "csv"}, 2, "Unknown option 'format'"},
        {{"export"}, 2, "records export needs --format csv or --format jsonl"},
        {{"export", "--format", "xml"}, 2, "records export needs --format csv or --format jsonl"},
        {{"export", "--format", "csv", "--output", fixture.path("no/such/folder/x.csv")},
         3,
         "cannot write"},
        {{"show"}, 2, "records show takes one record id"},
        {{"list", "--limit", "0"}, 2, "--limit must be a number of records, 1 or more"},
        {{"list", "--serial", "SN-1\nSN-2"}, 2, "--serial must not hold control characters"},
        {{"export", "--format", "csv", "--operator", "ann\x1b[2J"},
         2,
         "--operator must not hold control characters"},
        {{"report", "--station", "st\r1"}, 2, "--station must name one, without control"},
        {{"sync"}, 2, "No records server is set"},
    };
    // Every case must write nothing to standard output; usage mistakes exit 2, and an output file
    // that cannot be written exits 3.
    for (const auto &c : cases) {
        const Result result = records(c.args);
        EXPECT_EQ(result.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }

    // A password in the settings stops sync, never the station's own records, and is
    // never repeated.
    fixture.writeSettings({{"ServerHost", "db"}, {"ServerPassword", "s3cret"}});
    // The password only blocks sync; reading local records still succeeds.
    EXPECT_EQ(records({"list"}).status, 0);
    const Result sync = records({"sync"});
    EXPECT_EQ(sync.status, 3);
    // The message points to the password file instead, and it must never echo the password itself.
    EXPECT_TRUE(sync.err.contains("~/.pgpass")) << sync.err.toStdString();
    EXPECT_FALSE(sync.err.contains("s3cret"));

    // A misspelt key would put the records under the host name in the default file: every
    // command refuses the settings, whatever file it reads, with the line.
    fixture.writeSettingsText("[Records]\nStaton=line2-st3\n");
    // The refusal must not depend on where the records come from, so both the default path and an
    // explicit --records are tried, for list and for report.
    for (const QStringList &args :
         {QStringList{"list"}, QStringList{"list", "--records", fixture.defaultRecordsPath()},
          QStringList{"report", "--records", fixture.defaultRecordsPath()}}) {
        const Result refused = records(args);
        EXPECT_EQ(refused.status, 3) << args.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("records.conf line 2: Staton is not a setting"))
            << refused.err.toStdString();
    }
}

TEST_F(RecordsCommand, NewFiltersLimitAndTheShortOutputOption)
{
    // --limit is applied after the filters and keeps the newest records: the two newest of SN1 are
    // 5 and 1.
    EXPECT_EQ(idsListed({"--limit", "2"}), ids({5, 4}));
    EXPECT_EQ(idsListed({"--limit", "2", "--serial", "SN1"}), ids({5, 1}));
    // The sample records all carry operator "ann" and outcome complete, so these filters either
    // keep all six records or none.
    EXPECT_EQ(idsListed({"--operator", "ann"}).size(), 6);
    EXPECT_EQ(idsListed({"--operator", "bob"}), QStringList());
    EXPECT_EQ(idsListed({"--outcome", "complete"}).size(), 6);
    EXPECT_EQ(idsListed({"--outcome", "interrupted"}), QStringList());
    // A negative limit and an unknown outcome are both usage errors.
    for (const QStringList &bad :
         {QStringList{"list", "--limit", "-3"}, QStringList{"list", "--outcome", "finished"}})
        EXPECT_EQ(records(bad).status, 2) << bad.join(' ').toStdString();

    // The README's form.
    const QString out = fixture.path("out.csv");
    // Uses the short -o form; --limit 1 keeps only record 5, the newest.
    const Result csv = records({"export", "--format", "csv", "-o", out, "--limit", "1"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(rows.size(), 1 + 3); // the newest record's three checks
    // The second column is taken to be the record id.
    EXPECT_EQ(rows[1][1], written[5].id);
}

// A date alone is a UTC day on a station in any zone: the records of 1 December UTC are
// found on a station twelve hours ahead as on one five hours behind.
TEST_F(RecordsCommand, DateAloneIsAUtcDayInEveryZone)
{
    // Each zone is set through runDriver's callback in the driver process, so the test process's
    // own TZ stays unchanged.
    for (const char *zone : {"Pacific/Auckland", "America/New_York"}) {
        const RecordsFixture::Run run =
            fixture.runDriver({"records", "list", "--json", "--since", "2026-12-01", "--until",
                               "2026-12-02", "--records", fixture.defaultRecordsPath()},
                              [zone] { ::setenv("TZ", zone, 1); });
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // A date with no time means midnight UTC, so the day bounds select all six records
        // whatever the local zone.
        EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array().size(), 6) << zone;
    }
}

// A serial or SKU that a spreadsheet would run as a formula is neutralised in CSV, kept
// exact in JSONL; the program's own negative numbers stay numbers.
TEST_F(RecordsCommand, CsvNeutralisesFormulasJsonlKeepsThem)
{
    // Each string starts with a character a spreadsheet treats as the start of a formula or as a
    // control character.
    const QStringList hostile{
        "=HYPERLINK(\"http://x\")", "+1+1", "-2+3", "@SUM(A1)", "\tTAB", "\rCR"};
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
    // Starting two days after Noon puts this record alone after the --since bound used below.
    Record record = RecordsFixture::sampleRecord(Kind::Test, "", Noon.addDays(2));
    record.outcome = Outcome::InProgress;
    // A negative offset of five hours must appear as "-05:00" in the utc_offset column.
    record.utcOffsetSeconds = -5 * 3600;
    ASSERT_TRUE(store.begin(&record));
    record.outcome = Outcome::Interrupted;
    // A duration of −1 is the program's own number, and it must stay "-1" without the apostrophe
    // guard.
    record.durationMs = -1;
    record.checks = {};
    for (const QString &text : hostile)
        record.checks.append({"V", "B4/00", "01FF", text, text, "fail"});
    record.serial = hostile[0];
    record.sku = hostile[3];
    ASSERT_TRUE(store.finish(record));

    const Result csv = records({"export", "--format", "csv", "--since", "2026-12-03"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QList<QStringList> rows = parseCsv(csv.out);
    ASSERT_EQ(rows.size(), 1 + hostile.size());
    const auto column = [&](const char *name) { return int(csvColumns().indexOf(name)); };
    // In CSV a leading apostrophe makes the spreadsheet treat the value as text; the value itself
    // is kept after it.
    EXPECT_EQ(rows[1][column("serial")], "'" + hostile[0]);
    EXPECT_EQ(rows[1][column("sku")], "'" + hostile[3]);
    EXPECT_EQ(rows[1][column("duration_ms")], "-1");
    EXPECT_EQ(rows[1][column("utc_offset")], "-05:00");
    for (int i = 0; i < hostile.size(); ++i)
        EXPECT_EQ(rows[1 + i][column("expected")], "'" + hostile[i]) << i;

    const Result jsonl = records({"export", "--format", "jsonl", "--since", "2026-12-03"});
    Record read;
    QString why;
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(jsonl.out.toUtf8()).object(), &read, &why));
    EXPECT_EQ(read.serial, hostile[0]);
    // In JSONL the values are kept exactly; check 4 keeps its leading tab.
    EXPECT_EQ(read.checks[4].expected, hostile[4]);
}

// An export that cannot be written whole leaves no file and says so.
TEST_F(RecordsCommand, ExportThatDoesNotFitLeavesNothing)
{
    {
        RecordStore store;
        ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
        Record record = RecordsFixture::sampleRecord(Kind::Run, "", Noon.addDays(2));
        // A 300 KiB log makes the export larger than the 128 KiB file-size limit set below.
        record.log = QString(300 * 1024, 'x');
        Record begun = record;
        begun.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&begun));
        ASSERT_TRUE(store.finish(record));
    }
    const QString out = fixture.path("full.jsonl");
    const RecordsFixture::Run run =
        fixture.runDriver({"records", "export", "--format", "jsonl", "-o", out}, [] {
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing
            // the driver, so the driver can report the failure.
            const rlimit size{128 * 1024, 128 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("holvar: cannot write " + out)) << run.err.toStdString();
    // The system's reason, not Qt's "Unknown error" of a write cut short.
    EXPECT_TRUE(run.err.contains("File too large")) << run.err.toStdString();
    // Neither the output file nor any file beginning with its name is left behind after the failed
    // export.
    EXPECT_TRUE(QDir(fixture.root()).entryList({"full.jsonl*"}).isEmpty());
}

// A damaged records file: every command and every run says so with status 5, never a
// partial answer with status 0.
TEST(DamagedRecordsFile, EveryCommandAndRunSaysSo)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    {
        RecordStore store;
        ASSERT_TRUE(store.open(path));
        // 400 records with 600-character logs make the file span many 4096-byte pages, so pages in
        // the middle can be overwritten.
        for (int i = 0; i < 400; ++i) {
            Record record =
                RecordsFixture::sampleRecord(Kind::Test, QString("SN%1").arg(i), Noon.addSecs(i));
            record.log = QString(600, 'x');
            Record begun = record;
            begun.outcome = Outcome::InProgress;
            ASSERT_TRUE(store.begin(&begun));
            ASSERT_TRUE(store.finish(record));
        }
    }
    // Pages in the middle of the file overwritten, as a failing disk leaves them.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / 4096;
    // Overwrites every third page between 40% and 60% of the file; for example, with 100 pages
    // this is pages 40, 43 and so on up to 58, each from byte 100 of the page with 3000 fill
    // bytes.
    for (qint64 page = pages * 2 / 5; page < pages * 3 / 5; page += 3) {
        file.seek(page * 4096 + 100);
        file.write(QByteArray(3000, '\xA5'));
    }
    file.close();

    const struct
    {
        QStringList args;
    } cases[] = {
        {{"records", "list"}},
        {{"records", "list", "--json"}},
        {{"records", "export", "--format", "csv"}},
        {{"records", "export", "--format", "jsonl", "-o", fixture.path("out.jsonl")}},
        {{"write"}},
    };
    for (const auto &c : cases) {
        // Each case is given the damaged file explicitly through --records.
        const RecordsFixture::Run run = fixture.runDriver(c.args + QStringList{"--records", path});
        // Status 5 is expected whether the damage is met on the first read or partway through.
        EXPECT_EQ(run.status, 5) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("malformed") || run.err.contains("damaged"))
            << c.args.join(' ').toStdString() << run.err.toStdString();
        // The second line of a write run's output is its verdict, which must still be printed.
        if (c.args.first() == "write") { // the run's own verdict is still printed
            EXPECT_EQ(run.out.section('\n', 1, 1), "OK") << run.out.toStdString();
        }
    }
    // The failed export must not create its output file.
    EXPECT_FALSE(QFile::exists(fixture.path("out.jsonl")));
}

// What a record holds came from outside: a serial typed in with a terminal's control
// sequence in it clears no screen in a person's listing, while JSON keeps the value. Every
// subcommand's help names it as typed, and its messages start as holvar's do.
TEST_F(RecordsCommand, ControlCharactersAreEscapesAndHelpNamesTheCommand)
{
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
    // The serial holds an ESC sequence and the log a BEL, both stored as typed.
    Record record = RecordsFixture::sampleRecord(Kind::Test, "SN\x1b[2J9", Noon.addDays(1));
    record.log = "Validate B4:0001FF,000000  000000\x07\r\n";
    Record begun = record;
    begun.outcome = Outcome::InProgress;
    ASSERT_TRUE(store.begin(&begun));
    record.sequence = begun.sequence;
    ASSERT_TRUE(store.finish(record));

    for (const QStringList &args : {QStringList{"list"}, QStringList{"show", record.id}}) {
        const Result shown = records(args);
        EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
        // For people, a control character is shown as a \xNN escape; the raw byte must not reach
        // the output.
        EXPECT_TRUE(shown.out.contains("SN\\x1B[2J9")) << shown.out.toStdString();
        EXPECT_FALSE(shown.out.contains(QChar(0x1b)));
        EXPECT_FALSE(shown.out.contains(QChar(0x07)));
    }
    // In the log, the BEL is escaped and the carriage return before the line break is dropped.
    EXPECT_TRUE(records({"show", record.id}).out.contains("000000\\x07\n"));
    // JSON keeps the serial as it is; a filter holding a control character is refused.
    const Result json = records({"list", "--json"});
    // The JSON listing's first element is this record, the newest, with the serial unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).array().at(0)["serial"].toString(),
              record.serial);
    // The exact stored serial, used as a filter, is refused with status 2 because it holds a
    // control character.
    EXPECT_EQ(records({"list", "--json", "--serial", record.serial}).status, 2);

    // Every subcommand's help exits 0, names the full command path and does not offer --help-all.
    for (const QString sub : {"list", "show", "export", "sync", "report"}) {
        const Result help = records({sub, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: holvar records " + sub + " [options]"))
            << help.out.toStdString();
        EXPECT_FALSE(help.out.contains("--help-all")) << help.out.toStdString();
    }
    // An error message starts with the program name and ends with a hint naming the subcommand's
    // help.
    const Result wrong = records({"list", "--kind", "repair"});
    EXPECT_TRUE(wrong.err.startsWith("holvar: --kind must be")) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.endsWith("Try 'holvar records list --help'.\n"))
        << wrong.err.toStdString();
}
