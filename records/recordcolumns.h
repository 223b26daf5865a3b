#pragma once

#include "records/record.h"

#include <QJsonValue>
#include <QStringList>
#include <QVariant>
#include <span>

// What a record holds, column by column, in one place: the station's file (SQLite), the
// line's server (PostgreSQL), the JSON form (the JSONL export, --json and the digest the
// server compares) and the CSV export all take their columns from here, so that none can
// leave out or misplace one the others have. The entries are in the CSV's order.
//
// The tables themselves are made by the file's layout steps (recordschema.cpp) and the
// server's (RecordUploader::serverSchema): a step once shipped never changes, so they stay
// as written, and a test holds this description against the tables they make.
namespace Records {

// How a column's value is kept, and shown in JSON and CSV.
enum class ColumnForm {
    Text,    // a text from outside (a serial, a module's answer): guarded in CSV
    OwnText, // the program's own text (an id, a kind, an outcome): written as it is
    Number,  // a whole number
    Time,    // UTC with milliseconds; "" in the file and JSON when there is none, NULL on
             // the server
    Offset,  // the local offset in seconds; "+01:00" in JSON and CSV
};

// When a column of the records table is written: at the run's start, as the run finds the
// module, as its log grows, or at its end.
enum class ColumnWritten { AtStart, AsFound, AsLogged, AtEnd };

// The lists a record carries, each a table of its own (its rows keyed by record_id and
// position).
enum class RecordList { None, Inputs, Checks, Phases };

template <typename Row> struct Column
{
    const char *name; // in the station's file and on the server
    ColumnForm form;
    const char *sqliteType; // as the file's layout declares it
    const char *serverType; // as PostgreSQL names it (information_schema's data_type)
    const char *jsonKey;    // nullptr: not in the JSON form
    const char *csvKey;     // nullptr: not in the CSV
    // The stored value: a text, a number, a time as UTC text ("" for none), seconds.
    QVariant (*get)(const Row &row);
    // Takes a stored value (or a timestamptz from the server); false for one that names
    // nothing of its kind.
    bool (*set)(Row &row, const QVariant &value);
};

struct RecordColumn : Column<Record>
{
    ColumnWritten written = ColumnWritten::AtStart;
    // A list instead of a value (name, jsonKey: its table and key; csvKey: for the inputs
    // the one cell that names them all, for the checks the check's number before its
    // columns on each of the record's rows).
    RecordList list = RecordList::None;
    // What JSON says of a value that set() refuses, after its key.
    const char *refused = nullptr;
    bool isValue() const { return list == RecordList::None; }
    // Read with the whole record only: a listing leaves it out.
    bool isDetail() const { return list != RecordList::None || written == ColumnWritten::AsLogged; }
};

// The records table's columns and the record's lists, in the CSV's order.
std::span<const RecordColumn> recordColumns();
std::span<const Column<InputFile>> inputColumns();
std::span<const Column<Check>> checkColumns();
std::span<const Column<Phase>> phaseColumns();

// The names of the described values, for a statement ("id, schema_version, ...").
QStringList recordValueNames(bool withDetails);
template <typename Row> QStringList columnNames(std::span<const Column<Row>> columns)
{
    QStringList names;
    for (const Column<Row> &column : columns)
        names.append(QLatin1String(column.name));
    return names;
}

// A stored value as JSON shows it, and back (false for a JSON value of another kind or one
// that names nothing; *why then says which).
QJsonValue jsonValue(ColumnForm form, const QVariant &stored);
bool storedFromJson(ColumnForm form, const QJsonValue &json, QVariant *stored);
// A stored value as its CSV cell (before the cell's quoting).
QString csvValue(ColumnForm form, const QVariant &stored);
// A stored value as it is bound on the server: no NUL in its texts (PostgreSQL's text
// takes none), NULL for a time that is none.
QVariant serverValue(ColumnForm form, const QVariant &stored);

} // namespace Records
