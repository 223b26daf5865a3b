#pragma once

#include "records/record.h"

#include <QList>
#include <QTextStream>

// The two export forms. CSV has one row per check (a record without checks still has one
// row, with the check columns empty), so a spreadsheet can filter by address or outcome;
// JSONL has one whole record per line. Both carry the schema version of every record.
//
// A CSV cell that a spreadsheet would take for a formula (a serial starting with "=", "+",
// "-", "@", a tab or a carriage return) is written with a "'" before it, so that opening
// the export never runs what a unit's label or a module's answer held; JSONL keeps every
// value exactly. Only the texts that come from outside are guarded: the program's own
// numbers, times and offsets (a "-1" duration, a "-05:00" offset) are written as they are.
namespace Records {

QStringList csvColumns();
// A record at a time, so that an export streams: the header once, then each record.
void writeCsvHeader(QTextStream &out);
void writeCsvRecord(const Record &record, QTextStream &out);
void writeJsonlRecord(const Record &record, QTextStream &out);
// A whole list at once (header included for CSV).
void writeCsv(const QList<Record> &records, QTextStream &out);
void writeJsonl(const QList<Record> &records, QTextStream &out);
// The CSV cell of a text from outside: as it is, or with "'" before a formula's first sign.
QString csvText(const QString &text);
// One CSV line of these fields (quoted where needed; texts from outside go through csvText
// first), CRLF at its end.
QString csvLine(const QStringList &fields);

} // namespace Records
