/*
 * Turns records into CSV and JSON Lines text on a QTextStream, taking the CSV's columns and their
 * order from recordColumns(). csvColumns() builds the header and writeCsvRecord() builds each
 * record's rows from the same walk over the columns, so the cells line up under their keys. A
 * record becomes one CSV row per check, or one compact JSON object per line.
 */
#include "records/recordexport.h"

#include "records/recordcolumns.h"

#include <QJsonDocument>

#include <algorithm>

namespace Records {

// A Checks column gives its own key first, for the check's number, and then one key per check
// column, just as writeCsvRecord appends its cells.
QStringList csvColumns()
{
    QStringList columns;
    for (const RecordColumn &column : recordColumns()) {
        if (!column.csvKey)
            continue;
        columns.append(QLatin1String(column.csvKey));
        if (column.list == RecordList::Checks) {
            for (const Column<Check> &check : checkColumns())
                columns.append(QLatin1String(check.csvKey));
        }
    }
    return columns;
}

namespace {
// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled.
QString csvField(const QString &text)
{
    // Only a field with a comma, quote, CR or LF is quoted: a"b becomes "a""b", while abc stays as
    // it is.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void writeRow(const QStringList &fields, QTextStream &out)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(csvField(field));
    out << quoted.join(u',') << "\r\n";
}
} // namespace

// Quotes each field the same way writeRow does, but returns the line, ending in CRLF.
QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(csvField(field));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QString csvText(const QString &text)
{
    // A cell starting with one of these characters gets a leading apostrophe, so a spreadsheet
    // reads it as text and not as a formula: "=1+2" becomes "'=1+2". An empty text stays empty.
    static const QString FormulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && FormulaStarts.contains(text.front()))
        return u'\'' + text;
    return text;
}

void writeCsvHeader(QTextStream &out)
{
    writeRow(csvColumns(), out);
}

void writeCsvRecord(const Record &record, QTextStream &out)
{
    // All inputs share one cell, joined by "; " and guarded as outside text.
    QStringList inputs;
    for (const InputFile &input : record.inputs)
        inputs.append(QStringLiteral("%1=%2 (%3 bytes, sha256 %4)")
                          .arg(input.role, input.name)
                          .arg(input.size)
                          .arg(input.sha256));
    // One row per check, the record's columns repeated on each; a record without checks
    // has one row with the check's columns empty.
    const qsizetype rows = std::max<qsizetype>(record.checks.size(), 1);
    for (qsizetype i = 0; i < rows; ++i) {
        const Check *check = i < record.checks.size() ? &record.checks[i] : nullptr;
        QStringList row;
        for (const RecordColumn &column : recordColumns()) {
            if (!column.csvKey)
                continue;
            switch (column.list) {
            case RecordList::None:
                row.append(csvValue(column.form, column.get(record)));
                break;
            case RecordList::Inputs:
                row.append(csvText(inputs.join(QStringLiteral("; "))));
                break;
            case RecordList::Checks:
                // Checks are numbered from 1, so row i=0 shows "1". The row that stands for a
                // record without checks leaves this cell empty.
                row.append(check ? QString::number(i + 1) : QString());
                for (const Column<Check> &cell : checkColumns())
                    row.append(check ? csvValue(cell.form, cell.get(*check)) : QString());
                break;
            case RecordList::Phases:
                // Phases add no cells to the CSV.
                break;
            }
        }
        writeRow(row, out);
    }
}

void writeJsonlRecord(const Record &record, QTextStream &out)
{
    // Compact output keeps each record on a single line, which is what JSON Lines needs.
    out << QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact) << '\n';
}

void writeCsv(const QList<Record> &records, QTextStream &out)
{
    writeCsvHeader(out);
    for (const Record &record : records)
        writeCsvRecord(record, out);
}

void writeJsonl(const QList<Record> &records, QTextStream &out)
{
    for (const Record &record : records)
        writeJsonlRecord(record, out);
}

} // namespace Records
