/*
 * Describes every member of a record and of its input, check and phase rows once, as a column.
 * Each column holds its stored name, its SQLite and server types, its JSON and CSV keys, and a
 * getter and setter that pass through a QVariant. The conversion code walks these tables in order
 * and converts each value by its ColumnForm through jsonValue, storedFromJson, csvValue and
 * serverValue, so a member added to a table appears in every form. List columns stand for child
 * tables and carry no getter or setter.
 */
#include "records/recordcolumns.h"

#include "records/recordexport.h"

namespace Records {

namespace {
using Form = ColumnForm;
using Written = ColumnWritten;

// A time as the file keeps it (UTC text) or as the server answers it (timestamptz).
QDateTime timeFrom(const QVariant &value)
{
    // A null gives an invalid time, which ended_utc takes as no end and started_utc refuses.
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC();
    return utcFromText(value.toString());
}

bool isNone(const QVariant &value)
{
    // Null and empty text both count as no value, whichever source the value came from.
    return value.isNull() || value.toString().isEmpty();
}

// A text member of a row, read and written as it is.
#define TEXT_OF(Row, member)                                                                       \
    [](const Row &row) -> QVariant { return row.member; }, [](Row &row, const QVariant &value) {   \
        row.member = value.toString();                                                             \
        return true;                                                                               \
    }
// Converts with QVariant::value<Type>(), so text or a null becomes 0 and set() still returns true;
// only the record's own setters below can refuse.
#define NUMBER_OF(Row, member, Type)                                                               \
    [](const Row &row) -> QVariant { return QVariant::fromValue<Type>(row.member); },              \
        [](Row &row, const QVariant &value) {                                                      \
            row.member = value.value<Type>();                                                      \
            return true;                                                                           \
        }

constexpr RecordColumn value(const char *name, Form form, const char *sqliteType,
                             const char *serverType, const char *jsonKey, const char *csvKey,
                             QVariant (*get)(const Record &),
                             bool (*set)(Record &, const QVariant &), Written written,
                             const char *refused = nullptr)
{
    // The Column part takes the shared fields, and written and refused are set after it; refused
    // stays null for columns whose set() always returns true.
    RecordColumn column{{name, form, sqliteType, serverType, jsonKey, csvKey, get, set}};
    column.written = written;
    column.refused = refused;
    return column;
}

constexpr RecordColumn list(const char *table, RecordList list, const char *csvKey)
{
    // A list column uses the child table's name as both its name and its JSON key and has no SQL
    // types, getter or setter; a null csvKey, as for phases, gives it no CSV key.
    RecordColumn column{{table, Form::Text, nullptr, nullptr, table, csvKey, nullptr, nullptr}};
    column.list = list;
    return column;
}

// Built at compile time, so that no other file's start-up reads them before they are.
constexpr RecordColumn RecordTable[] = {
    value("schema_version", Form::Number, "INTEGER", "integer", "schema_version", "schema_version",
          NUMBER_OF(Record, schemaVersion, int), Written::AtStart),
    value("id", Form::OwnText, "TEXT", "uuid", "id", "record_id", TEXT_OF(Record, id),
          Written::AtStart),
    value(
        "kind", Form::OwnText, "TEXT", "text", "kind", "kind",
        [](const Record &row) -> QVariant { return kindText(row.kind); },
        [](Record &row, const QVariant &value) {
            // An unknown name returns false, so the column's refused text is reported and row.kind
            // keeps its previous value.
            return kindFromText(value.toString(), &row.kind);
        },
        Written::AtStart, "names no kind of record"),
    value("station", Form::Text, "TEXT", "text", "station", "station", TEXT_OF(Record, station),
          Written::AtStart),
    value("sequence", Form::Number, "INTEGER", "bigint", "sequence", "sequence",
          NUMBER_OF(Record, sequence, qint64), Written::AtStart),
    value("operator", Form::Text, "TEXT", "text", "operator", "operator",
          TEXT_OF(Record, operatorName), Written::AtStart),
    value("tool", Form::Text, "TEXT", "text", "tool", "tool", TEXT_OF(Record, tool),
          Written::AtStart),
    value("tool_version", Form::Text, "TEXT", "text", "tool_version", "tool_version",
          TEXT_OF(Record, toolVersion), Written::AtStart),
    value("retry_of", Form::Text, "TEXT", "text", "retry_of", "retry_of", TEXT_OF(Record, retryOf),
          Written::AtStart),
    value("port", Form::Text, "TEXT", "text", "port", "port", TEXT_OF(Record, port),
          Written::AsFound),
    value("device", Form::Text, "TEXT", "text", "device", "device", TEXT_OF(Record, device),
          Written::AsFound),
    value("identification", Form::Text, "TEXT", "text", "identification", "identification",
          TEXT_OF(Record, identification), Written::AsFound),
    value("sku", Form::Text, "TEXT", "text", "sku", "sku", TEXT_OF(Record, sku), Written::AsFound),
    value("serial", Form::Text, "TEXT", "text", "serial", "serial", TEXT_OF(Record, serial),
          Written::AsFound),
    list("inputs", RecordList::Inputs, "inputs"),
    value(
        "started_utc", Form::Time, "TEXT", "timestamp with time zone", "started", "started",
        [](const Record &row) -> QVariant { return utcText(row.started); },
        [](Record &row, const QVariant &value) {
            row.started = timeFrom(value);
            // A start is required: empty or unparsable text is refused.
            return row.started.isValid();
        },
        Written::AtStart, "is not a UTC time"),
    value(
        "ended_utc", Form::Time, "TEXT", "timestamp with time zone", "ended", "ended",
        [](const Record &row) -> QVariant { return utcText(row.ended); },
        [](Record &row, const QVariant &value) {
            row.ended = timeFrom(value);
            // An end may be missing (in progress or interrupted), but any text that is present
            // must parse.
            return row.ended.isValid() || isNone(value);
        },
        Written::AtEnd, "is not a UTC time"),
    value(
        "utc_offset_s", Form::Offset, "INTEGER", "integer", "utc_offset", "utc_offset",
        [](const Record &row) -> QVariant { return row.utcOffsetSeconds; },
        [](Record &row, const QVariant &value) {
            row.utcOffsetSeconds = value.toInt();
            // From JSON, storedFromJson leaves an invalid QVariant for text such as "1:00", so
            // this refuses it; a stored integer from the file is always valid.
            return value.isValid();
        },
        Written::AtStart, "is not an offset like +01:00"),
    value("duration_ms", Form::Number, "INTEGER", "bigint", "duration_ms", "duration_ms",
          NUMBER_OF(Record, durationMs, qint64), Written::AtEnd),
    value(
        "outcome", Form::OwnText, "TEXT", "text", "outcome", "outcome",
        [](const Record &row) -> QVariant { return outcomeText(row.outcome); },
        [](Record &row, const QVariant &value) {
            return outcomeFromText(value.toString(), &row.outcome);
        },
        Written::AtEnd, "names no outcome"),
    value(
        "verdict", Form::OwnText, "TEXT", "text", "verdict", "verdict",
        [](const Record &row) -> QVariant { return verdictText(row.verdict); },
        [](Record &row, const QVariant &value) {
            return verdictFromText(value.toString(), &row.verdict);
        },
        Written::AtEnd, "names no verdict"),
    value("error", Form::Text, "TEXT", "text", "error", "error", TEXT_OF(Record, error),
          Written::AtEnd),
    list("checks", RecordList::Checks, "check"),
    list("phases", RecordList::Phases, nullptr),
    value("log", Form::Text, "TEXT", "text", "log", nullptr, TEXT_OF(Record, log),
          Written::AsLogged),
};

// Inputs have no CSV keys of their own; only the record's "inputs" list column has one.
constexpr Column<InputFile> InputTable[] = {
    {"role", Form::Text, "TEXT", "text", "role", nullptr, TEXT_OF(InputFile, role)},
    {"name", Form::Text, "TEXT", "text", "name", nullptr, TEXT_OF(InputFile, name)},
    {"size", Form::Number, "INTEGER", "bigint", "size", nullptr,
     NUMBER_OF(InputFile, size, qint64)},
    {"sha256", Form::Text, "TEXT", "text", "sha256", nullptr, TEXT_OF(InputFile, sha256)},
};

// The stored name read_value differs from the JSON key read, and the CSV key check_outcome keeps a
// check's outcome apart from the record's own outcome key.
constexpr Column<Check> CheckTable[] = {
    {"command", Form::Text, "TEXT", "text", "command", "command", TEXT_OF(Check, command)},
    {"context", Form::Text, "TEXT", "text", "context", "context", TEXT_OF(Check, context)},
    {"address", Form::Text, "TEXT", "text", "address", "address", TEXT_OF(Check, address)},
    {"expected", Form::Text, "TEXT", "text", "expected", "expected", TEXT_OF(Check, expected)},
    {"read_value", Form::Text, "TEXT", "text", "read", "read", TEXT_OF(Check, read)},
    {"outcome", Form::Text, "TEXT", "text", "outcome", "check_outcome", TEXT_OF(Check, outcome)},
};

constexpr Column<Phase> PhaseTable[] = {
    {"name", Form::Text, "TEXT", "text", "name", nullptr, TEXT_OF(Phase, name)},
    {"outcome", Form::Text, "TEXT", "text", "outcome", nullptr, TEXT_OF(Phase, outcome)},
    {"checks", Form::Number, "INTEGER", "integer", "checks", nullptr,
     NUMBER_OF(Phase, checks, int)},
    {"words", Form::Number, "INTEGER", "bigint", "words", nullptr, NUMBER_OF(Phase, words, qint64)},
    {"first_failing_address", Form::Text, "TEXT", "text", "first_failing_address", nullptr,
     TEXT_OF(Phase, firstFailingAddress)},
};

#undef TEXT_OF
#undef NUMBER_OF

int offsetFromText(const QString &text, bool *ok)
{
    *ok = text.size() == 6 && (text[0] == u'+' || text[0] == u'-') && text[3] == u':';
    // Only the exact form ±HH:MM gets past this: "+05:30" passes, while "+5:30" or "+0530" does
    // not.
    if (!*ok)
        return 0;
    bool hoursOk = false, minutesOk = false;
    const int hours = text.mid(1, 2).toInt(&hoursOk);
    const int minutes = text.mid(4, 2).toInt(&minutesOk);
    *ok = hoursOk && minutesOk;
    // Traced: "-01:30" gives 1 hour and 30 minutes, which is 5400 seconds, returned as -5400.
    const int seconds = hours * 3600 + minutes * 60;
    return text[0] == u'-' ? -seconds : seconds;
}
} // namespace

std::span<const RecordColumn> recordColumns()
{
    return RecordTable;
}
std::span<const Column<InputFile>> inputColumns()
{
    return InputTable;
}
std::span<const Column<Check>> checkColumns()
{
    return CheckTable;
}
std::span<const Column<Phase>> phaseColumns()
{
    return PhaseTable;
}

QStringList recordValueNames(bool withDetails)
{
    QStringList names;
    for (const RecordColumn &column : recordColumns()) {
        // Keeps the table's order; columns for which isDetail() holds are left out unless
        // withDetails is true.
        if (column.isValue() && (withDetails || !column.isDetail()))
            names.append(QLatin1String(column.name));
    }
    return names;
}

QJsonValue jsonValue(ColumnForm form, const QVariant &stored)
{
    // Numbers go out as JSON numbers; an offset goes out as text, so 3600 becomes "+01:00"; the
    // other forms go out as their stored text.
    switch (form) {
    case Form::Number:
        return QJsonValue(stored.toLongLong());
    case Form::Offset:
        return offsetText(stored.toInt());
    case Form::Text:
    case Form::OwnText:
    case Form::Time:
        break;
    }
    return stored.toString();
}

bool storedFromJson(ColumnForm form, const QJsonValue &json, QVariant *stored)
{
    // Any JSON number passes, but a string such as "5" is refused, so a number written as text is
    // not taken.
    if (form == Form::Number) {
        *stored = json.toInteger();
        return json.isDouble();
    }
    // Text forms need a JSON string; a number or a null here is reported as "is not a text".
    if (!json.isString())
        return false;
    if (form != Form::Offset) {
        *stored = json.toString();
        return true;
    }
    // An offset that reads as none is no value: the column's set() refuses it.
    bool ok = false;
    // An unreadable offset still returns true, so the reason given is the column's own "is not an
    // offset like +01:00" and not a wrong JSON type.
    const int seconds = offsetFromText(json.toString(), &ok);
    *stored = ok ? QVariant(seconds) : QVariant();
    return true;
}

QString csvValue(ColumnForm form, const QVariant &stored)
{
    switch (form) {
    case Form::Text:
        // Only free text goes through csvText; own texts and times go out as their stored text.
        return csvText(stored.toString());
    case Form::Number:
        return QString::number(stored.toLongLong());
    case Form::Offset:
        return offsetText(stored.toInt());
    case Form::OwnText:
    case Form::Time:
        break;
    }
    return stored.toString();
}

QVariant serverValue(ColumnForm form, const QVariant &stored)
{
    switch (form) {
    // Numbers and offsets go as stored; an offset is bound as its seconds, not as "+01:00" text.
    case Form::Number:
    case Form::Offset:
        return stored;
    case Form::Time:
        // In progress or interrupted: no end.
        if (isNone(stored))
            return QVariant(QMetaType::fromType<QString>());
        // A time that is present goes as its UTC text.
        break;
    case Form::Text:
    case Form::OwnText:
        break;
    }
    QString kept = stored.toString();
    // The server's text columns cannot hold a NUL character, so each one becomes U+FFFD and the
    // rest of the text is kept.
    kept.replace(QChar(0), QChar(0xFFFD));
    return kept;
}

} // namespace Records
