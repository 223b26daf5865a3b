#include "records/recordcolumns.h"
#include "records/recordexport.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QSqlQuery>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace Records;

namespace {
// Every field set, with texts a spreadsheet or a CSV reader could trip on, and the same
// record interrupted (no end, no checks); fixed ids and times, so that their forms can be
// compared byte for byte with the ones the station has always written.
QList<Record> fixedRecords()
{
    const QDateTime started(QDate(2026, 12, 1), QTime(12, 0, 0, 250), Qt::UTC);
    Record record = RecordsFixture::sampleRecord(Kind::Update, "=SN1", started);
    record.id = "3f2a0c1e-8d4b-4c6a-9e1f-0a1b2c3d4e5f";
    record.sequence = 42;
    record.retryOf = "11111111-2222-4333-8444-555555555555";
    record.utcOffsetSeconds = -18000;
    record.outcome = Outcome::Error;
    record.verdict = Verdict::Fail;
    record.error = "No Reply from Module, \"COM3\"\nthen +1";
    record.inputs.append({"image", "-bad.hex", -1, ""});
    Record interrupted = record;
    interrupted.outcome = Outcome::Interrupted;
    interrupted.ended = QDateTime();
    interrupted.durationMs = -1;
    interrupted.checks.clear();
    return {record, interrupted};
}

QByteArray dataFile(const char *name)
{
    QFile file(QStringLiteral(RECORDS_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A table's columns as SQLite declares them: name and type.
QMap<QString, QString> fileColumns(const QSqlDatabase &db, const QString &table)
{
    QMap<QString, QString> columns;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    while (query.next())
        columns.insert(query.value("name").toString(), query.value("type").toString());
    return columns;
}

template <typename Row> QMap<QString, QString> describedList(std::span<const Column<Row>> columns)
{
    QMap<QString, QString> described{{"record_id", "TEXT"}, {"position", "INTEGER"}};
    for (const Column<Row> &column : columns)
        described.insert(column.name, column.sqliteType);
    return described;
}
} // namespace

// The forms a record leaves the station in are contracts: the line's scripts read the CSV
// and the JSON, and the server tells a resent record from a different one by the digest of
// its JSON, so a record's digest must never change. Any change to them shows here.
TEST(RecordForms, JsonlCsvAndDigestsAreTheStationsOwn)
{
    const QList<Record> records = fixedRecords();
    QString jsonl, csv;
    QTextStream jsonlStream(&jsonl), csvStream(&csv);
    writeJsonl(records, jsonlStream);
    writeCsv(records, csvStream);
    jsonlStream.flush();
    csvStream.flush();
    EXPECT_EQ(jsonl.toUtf8(), dataFile("fixed-records.jsonl"));
    EXPECT_EQ(csv.toUtf8(), dataFile("fixed-records.csv"));
    EXPECT_EQ(digest(records[0]),
              "122fef3eb5ce7f31ff0246f98c4fcbc93869291a202d1c04917ec2e73a6754a9");
    EXPECT_EQ(digest(records[1]),
              "abe0b50594c019cb11b45ce6608f7a0c6b66a2b59750d7deb4b70dba009e723e");

    // Read back, each is the record it came from.
    const QList<QByteArray> lines = jsonl.toUtf8().split('\n');
    for (int i = 0; i < records.size(); ++i) {
        Record read;
        QString why;
        ASSERT_TRUE(fromJson(QJsonDocument::fromJson(lines[i]).object(), &read, &why))
            << why.toStdString();
        EXPECT_EQ(read, records[i]);
    }
}

// Each described column once in each form that carries it, and nothing undescribed.
TEST(RecordForms, JsonAndCsvCarryEachDescribedColumnOnce)
{
    QStringList jsonKeys, csvKeys;
    for (const RecordColumn &column : recordColumns()) {
        jsonKeys.append(column.jsonKey);
        if (column.csvKey)
            csvKeys.append(column.csvKey);
        if (column.list == RecordList::Checks) {
            for (const Column<Check> &check : checkColumns())
                csvKeys.append(check.csvKey);
        }
    }
    QStringList json = toJson(fixedRecords().first()).keys();
    json.sort();
    jsonKeys.sort();
    EXPECT_EQ(json, jsonKeys);
    EXPECT_EQ(csvColumns(), csvKeys);
    EXPECT_EQ(QSet<QString>(csvKeys.cbegin(), csvKeys.cend()).size(), csvKeys.size());
}

// The file's layout steps are history and stay as they were shipped; the description must
// name what they make. A column described without a step that adds it shows here rather
// than as a failed write on a station.
TEST(RecordColumns, AgreeWithTheTablesOfAFreshFile)
{
    RecordsFixture fixture;
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.path("records.sqlite"))) << store.error().toStdString();
    const QSqlDatabase db = store.database();

    // Beside the record, the file keeps which program wrote a record in progress.
    QMap<QString, QString> records{{"writer_host", "TEXT"}, {"writer_pid", "INTEGER"}};
    for (const RecordColumn &column : recordColumns()) {
        if (column.isValue())
            records.insert(column.name, column.sqliteType);
    }
    EXPECT_EQ(fileColumns(db, "records"), records);
    EXPECT_EQ(fileColumns(db, "inputs"), describedList(inputColumns()));
    EXPECT_EQ(fileColumns(db, "checks"), describedList(checkColumns()));
    EXPECT_EQ(fileColumns(db, "phases"), describedList(phaseColumns()));
}

namespace {
// The outcome words the line codes against, as stored; a record stored before "cancelled"
// says "aborted" and reads as cancelled, and is written back as "cancelled".
TEST(RecordForms, OutcomeWordsReadBackAndTheOldAbortedIsCancelled)
{
    const std::pair<Outcome, const char *> words[] = {
        {Outcome::InProgress, "in progress"},  {Outcome::Complete, "complete"},
        {Outcome::BadInput, "bad input"},      {Outcome::NoModule, "no module"},
        {Outcome::DeviceLost, "device lost"},  {Outcome::Cancelled, "cancelled"},
        {Outcome::Interrupted, "interrupted"}, {Outcome::Error, "error"}};
    for (const auto &[outcome, word] : words) {
        EXPECT_EQ(outcomeText(outcome), QLatin1String(word));
        Outcome read = Outcome::InProgress;
        EXPECT_TRUE(outcomeFromText(QLatin1String(word), &read)) << word;
        EXPECT_EQ(read, outcome) << word;
    }
    Outcome read = Outcome::InProgress;
    EXPECT_TRUE(outcomeFromText(QStringLiteral("aborted"), &read));
    EXPECT_EQ(read, Outcome::Cancelled);
    EXPECT_FALSE(outcomeFromText(QStringLiteral("Complete"), &read));
}
} // namespace
