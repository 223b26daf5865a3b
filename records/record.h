#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// What one test, update or run leaves behind on the station: who ran what on which module
// with which file, every check it made, how it ended and the whole log as the operator saw
// it. A record is written "in progress" when the run starts and is never changed once it
// is finished; a retry is a new record pointing at the one before.
namespace Records {

// The layout of a record as this program writes it; stored in every record and export.
inline constexpr int SchemaVersion = 2;

enum class Kind { Test, Update, Run };
// How the run ended, kept apart from what it found.
enum class Outcome { InProgress, Complete, Error, Aborted, Interrupted, NoModule };
enum class Verdict { Pass, Fail, None };

QString kindText(Kind kind);
QString outcomeText(Outcome outcome);
QString verdictText(Verdict verdict);
// The reverse readings; false for a text that names nothing.
bool kindFromText(const QString &text, Kind *kind);
bool outcomeFromText(const QString &text, Outcome *outcome);
bool verdictFromText(const QString &text, Verdict *verdict);

// A file the run read: the configuration file of a test or run, the images of an update.
struct InputFile
{
    QString role;     // "configuration", "image", "blanking", "control"
    QString name;     // the path as the operator gave it
    qint64 size = -1; // -1: the file could not be read
    QString sha256;   // lower-case hex; empty when the file could not be read

    // Reads the file to take its size and digest.
    static InputFile fromPath(const QString &role, const QString &path);
    bool operator==(const InputFile &) const = default;
};

// One W, V or R line as it ran against the module.
struct Check
{
    QString command;  // "W", "V" or "R"
    QString context;  // controller and special function, e.g. "B4/00"
    QString address;  // register address, 4 hex digits
    QString expected; // the data written or expected; empty for a read
    QString read;     // the data the module answered; empty when it did not answer
    QString outcome;  // "written", "pass", "fail", "read", "no reply", "error"
    bool operator==(const Check &) const = default;
};

// One phase of an update: blanking, control, update (its ready check counted in its
// checks), verify.
struct Phase
{
    QString name;
    QString outcome;             // "pass", "fail", "not reached" ...
    int checks = 0;              // how often the boot loader was asked (blanking, ready checks)
    qint64 words = 0;            // module words sent or compared
    QString firstFailingAddress; // verify: the first word that differed, empty if none
    bool operator==(const Phase &) const = default;
};

struct Record
{
    // identity
    QString id; // UUID without braces, made at the start
    int schemaVersion = SchemaVersion;
    Kind kind = Kind::Test;
    QString station;
    qint64 sequence = 0; // increases per station; given by the store
    QString operatorName;
    QString tool;
    QString toolVersion;
    QString retryOf; // the id of the record this run retries, if any

    // the module
    QString port;           // "COM3"
    QString device;         // the device path the port map gave
    QString identification; // the text the module answered the probe with
    QString sku;            // from the test file's "$" line
    QString serial;         // as the operator gave it

    QList<InputFile> inputs;

    // time: UTC with milliseconds, the local offset at the start, a monotonic duration
    QDateTime started;
    QDateTime ended; // invalid while in progress and for an interrupted run
    int utcOffsetSeconds = 0;
    qint64 durationMs = -1;

    Outcome outcome = Outcome::InProgress;
    Verdict verdict = Verdict::None;
    QString error;

    QList<Check> checks;
    QList<Phase> phases;
    QString log;

    bool isFinished() const { return outcome != Outcome::InProgress; }
    bool operator==(const Record &) const = default;
};

// ISO 8601 in UTC with milliseconds, "2026-12-13T11:43:41.123Z".
QString utcText(const QDateTime &time);
QDateTime utcFromText(const QString &text);
// "+01:00"
QString offsetText(int seconds);

// The whole record as one JSON object (the form of the JSONL export and of --json).
QJsonObject toJson(const Record &record);
// Reads back what toJson wrote; false with a reason for anything else.
bool fromJson(const QJsonObject &object, Record *record, QString *why);

// SHA-256 over the record's JSON form: two records under one id with different digests
// are two different records.
QString digest(const Record &record);

} // namespace Records
