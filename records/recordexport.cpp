#include "records/recordexport.h"

#include <QJsonDocument>

namespace Records {

QStringList csvColumns()
{
    return {QStringLiteral("schema_version"),
            QStringLiteral("record_id"),
            QStringLiteral("kind"),
            QStringLiteral("station"),
            QStringLiteral("sequence"),
            QStringLiteral("operator"),
            QStringLiteral("tool"),
            QStringLiteral("tool_version"),
            QStringLiteral("retry_of"),
            QStringLiteral("port"),
            QStringLiteral("device"),
            QStringLiteral("identification"),
            QStringLiteral("sku"),
            QStringLiteral("serial"),
            QStringLiteral("inputs"),
            QStringLiteral("started"),
            QStringLiteral("ended"),
            QStringLiteral("utc_offset"),
            QStringLiteral("duration_ms"),
            QStringLiteral("outcome"),
            QStringLiteral("verdict"),
            QStringLiteral("error"),
            QStringLiteral("check"),
            QStringLiteral("command"),
            QStringLiteral("context"),
            QStringLiteral("address"),
            QStringLiteral("expected"),
            QStringLiteral("read"),
            QStringLiteral("check_outcome")};
}

namespace {
// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled.
QString csvField(const QString &text)
{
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

QString csvText(const QString &text)
{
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
    QStringList inputs;
    for (const InputFile &input : record.inputs)
        inputs.append(QStringLiteral("%1=%2 (%3 bytes, sha256 %4)")
                          .arg(input.role, input.name)
                          .arg(input.size)
                          .arg(input.sha256));
    const QStringList head{QString::number(record.schemaVersion),
                           record.id,
                           kindText(record.kind),
                           csvText(record.station),
                           QString::number(record.sequence),
                           csvText(record.operatorName),
                           csvText(record.tool),
                           csvText(record.toolVersion),
                           csvText(record.retryOf),
                           csvText(record.port),
                           csvText(record.device),
                           csvText(record.identification),
                           csvText(record.sku),
                           csvText(record.serial),
                           csvText(inputs.join(QStringLiteral("; "))),
                           utcText(record.started),
                           utcText(record.ended),
                           offsetText(record.utcOffsetSeconds),
                           QString::number(record.durationMs),
                           outcomeText(record.outcome),
                           verdictText(record.verdict),
                           csvText(record.error)};
    if (record.checks.isEmpty())
        writeRow(head + QStringList(7, QString()), out);
    for (int i = 0; i < record.checks.size(); ++i) {
        const Check &check = record.checks[i];
        writeRow(head + QStringList{QString::number(i + 1), csvText(check.command),
                                    csvText(check.context), csvText(check.address),
                                    csvText(check.expected), csvText(check.read),
                                    csvText(check.outcome)},
                 out);
    }
}

void writeJsonlRecord(const Record &record, QTextStream &out)
{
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
