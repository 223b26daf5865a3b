#pragma once

#include "records/record.h"

#include <QSqlDatabase>
#include <QString>

// Opening a station's records file to read it, whoever made it: the file may come from
// another station, another user or an attacker. It is never created, migrated or written:
// opened read-only (immutable when its folder cannot be written or it belongs to another
// user, since SQLite could not make its shared-memory file there), with the schema's own
// code untrusted, its layout checked against the layouts this program made, and its values
// bounded, so that a hostile file is refused or read within bounds.
namespace Records {

// A text value longer than this is cut, with CutMark saying how much was left out.
constexpr qsizetype ReadValueLimit = 2 * 1024 * 1024;
// SQLite refuses to make a value longer than this on a reading connection (its
// SQLITE_LIMIT_LENGTH), so that no stored or computed value can take the memory.
constexpr int ReadLengthLimit = 16 * 1024 * 1024;

// "... [N more characters not shown]"
QString cutText(const QString &text);
// Cuts every text of a record read from a file (its log, error, inputs, checks, phases).
void boundValues(Record *record);

// Opens DB (a QSQLITE connection not yet open) on PATH for reading; false with WHY ("there
// is no such file", "it is not a records file", what differs from the known layouts ...),
// without the path. Sets trusted_schema off, query_only on and the length limit.
bool openRecordsForReading(QSqlDatabase &db, const QString &path, QString *why);

// Why the open connection's layout is not one this program made (every table's columns,
// every index, view and trigger), empty when it is the layout of one of its versions.
QString layoutDifference(const QSqlDatabase &db);

} // namespace Records
