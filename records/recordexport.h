#pragma once

#include "record.h"

#include <QList>
#include <QTextStream>

// The two export forms. CSV has one row per check (a record without checks still has one
// row, with the check columns empty), so a spreadsheet can filter by address or outcome;
// JSONL has one whole record per line. Both carry the schema version of every record.
namespace Records {

QStringList csvColumns();
void writeCsv(const QList<Record> &records, QTextStream &out);
void writeJsonl(const QList<Record> &records, QTextStream &out);

} // namespace Records
