/*
 * Turns the record types to and from text: each enum through a fixed name table, times as UTC ISO
 * text, offsets as "+HH:MM", and a whole record as JSON. toJson and fromJson name no members
 * themselves. They walk the column tables from recordcolumns, whose getters and setters convert
 * each member, so a column added there changes the JSON, its reading and the digest together.
 * fromJson keeps only the first problem it finds and leaves the target record untouched when there
 * is one.
 */
#include "records/record.h"

#include "records/recordcolumns.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace Records {

namespace {
template <typename E, size_t N>
bool fromTable(const QString &text, const std::pair<E, const char *> (&table)[N], E *value)
{
    // Linear search by exact, case-sensitive name; the first match wins, and a name not in the
    // table leaves *value unchanged.
    for (const auto &[entry, name] : table) {
        if (text == QLatin1String(name)) {
            *value = entry;
            return true;
        }
    }
    return false;
}

template <typename E, size_t N>
QString toTable(E value, const std::pair<E, const char *> (&table)[N])
{
    for (const auto &[entry, name] : table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    // A value that is not in the table gives an empty text.
    return {};
}

const std::pair<Kind, const char *> kinds[] = {
    {Kind::Test, "test"}, {Kind::Update, "update"}, {Kind::Run, "run"}};
const std::pair<Outcome, const char *> outcomes[] = {{Outcome::InProgress, "in progress"},
                                                     {Outcome::Complete, "complete"},
                                                     {Outcome::Error, "error"},
                                                     {Outcome::Aborted, "aborted"},
                                                     {Outcome::Interrupted, "interrupted"},
                                                     {Outcome::NoModule, "no module"}};
const std::pair<Verdict, const char *> verdicts[] = {
    {Verdict::Pass, "pass"}, {Verdict::Fail, "fail"}, {Verdict::None, "none"}};
} // namespace

QString kindText(Kind kind)
{
    return toTable(kind, kinds);
}
QString outcomeText(Outcome outcome)
{
    return toTable(outcome, outcomes);
}
QString verdictText(Verdict verdict)
{
    return toTable(verdict, verdicts);
}
bool kindFromText(const QString &text, Kind *kind)
{
    return fromTable(text, kinds, kind);
}
bool outcomeFromText(const QString &text, Outcome *outcome)
{
    return fromTable(text, outcomes, outcome);
}
bool verdictFromText(const QString &text, Verdict *verdict)
{
    return fromTable(text, verdicts, verdict);
}

InputFile InputFile::fromPath(const QString &role, const QString &path)
{
    // Starts as unreadable (size -1, no digest); size and digest are filled in only after the
    // whole file has been hashed, so a file that was only partly read is still reported as
    // unreadable.
    InputFile input{role, path, -1, {}};
    // Only a regular file is read: opening a pipe or a device would wait for a writer or
    // read without end, and the run must never hang on its record.
    if (!QFileInfo(path).isFile())
        return input;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return input;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the file to its end; a read error leaves the input marked as unreadable.
    if (!hash.addData(&file))
        return input;
    input.size = file.size();
    input.sha256 = QString::fromLatin1(hash.result().toHex());
    return input;
}

QString utcText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime utcFromText(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text that does not parse gives an invalid time, which the columns' setters either refuse or
    // take as no end.
    return time.isValid() ? time.toUTC() : QDateTime();
}

QString offsetText(int seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    // Seconds are cut to whole minutes: 19800 gives 330 minutes, "+05:30"; -3600 gives "-01:00";
    // 3630 still gives "+01:00".
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

namespace {
template <typename Row>
QJsonArray jsonArray(const QList<Row> &rows, std::span<const Column<Row>> columns)
{
    QJsonArray array;
    // One JSON object per row, keyed by each column's jsonKey, in the table's order.
    for (const Row &row : rows) {
        QJsonObject object;
        for (const Column<Row> &column : columns)
            object.insert(QLatin1String(column.jsonKey), jsonValue(column.form, column.get(row)));
        array.append(object);
    }
    return array;
}
} // namespace

QJsonObject toJson(const Record &record)
{
    QJsonObject object;
    for (const RecordColumn &column : recordColumns()) {
        const QString key = QLatin1String(column.jsonKey);
        // A list column's get() is null, so its rows are written as an array through the child
        // table instead.
        switch (column.list) {
        case RecordList::None:
            object.insert(key, jsonValue(column.form, column.get(record)));
            break;
        case RecordList::Inputs:
            object.insert(key, jsonArray(record.inputs, inputColumns()));
            break;
        case RecordList::Checks:
            object.insert(key, jsonArray(record.checks, checkColumns()));
            break;
        case RecordList::Phases:
            object.insert(key, jsonArray(record.phases, phaseColumns()));
            break;
        }
    }
    return object;
}

namespace {
// Reads described members with their JSON types and remembers the first that is not.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, const QString &where) : m_object(object), m_where(where)
    {}
    // The stored value of a described member; false when it is not of its kind.
    bool read(const char *name, ColumnForm form, QVariant *stored)
    {
        // For an offset column, storedFromJson accepts any string and leaves an invalid value for
        // set() to refuse, so a failure here means a member of the wrong JSON type or a missing
        // one.
        if (storedFromJson(form, m_object.value(QLatin1String(name)), stored))
            return true;
        fail(name, form == ColumnForm::Number ? "number" : "text");
        return false;
    }
    template <typename Row> void readRow(std::span<const Column<Row>> columns, Row *row)
    {
        for (const Column<Row> &column : columns) {
            QVariant stored;
            // A child row's set() result is not checked; the child tables' setters all return
            // true.
            if (read(column.jsonKey, column.form, &stored))
                column.set(*row, stored);
        }
    }
    template <typename Row>
    void readList(const char *name, const QString &itemWhere, std::span<const Column<Row>> columns,
                  QList<Row> *rows)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        // The failure is noted but reading goes on; toArray() of a non-array is empty, so no rows
        // are added.
        if (!value.isArray())
            fail(name, "list");
        for (const QJsonValue &item : value.toArray()) {
            JsonReader itemReader(item.toObject(), itemWhere);
            Row row;
            itemReader.readRow(columns, &row);
            rows->append(row);
            // Each item gets its own reader with the item prefix, so a bad item reads as a check's
            // "address" is not a text; only the first such reason is kept.
            failWith(itemReader.why());
        }
    }
    void fail(const char *name, const char *what)
    {
        // Only the first failure is kept, so later members cannot overwrite the reason that is
        // shown.
        if (m_why.isEmpty())
            m_why = QStringLiteral("%1\"%2\" is not a %3")
                        .arg(m_where, QLatin1String(name), QLatin1String(what));
    }
    void failWith(const QString &why)
    {
        if (m_why.isEmpty() && !why.isEmpty())
            m_why = m_where + why;
    }
    const QString &why() const { return m_why; }

private:
    QJsonObject m_object;
    QString m_where;
    QString m_why;
};
} // namespace

bool fromJson(const QJsonObject &object, Record *record, QString *why)
{
    JsonReader in(object, {});
    Record out;
    for (const RecordColumn &column : recordColumns()) {
        switch (column.list) {
        case RecordList::None: {
            QVariant stored;
            // set() runs only when the JSON type was right; a refusal is reported with the
            // column's refused text, e.g. "kind" names no kind of record.
            if (in.read(column.jsonKey, column.form, &stored) && !column.set(out, stored))
                in.failWith(QStringLiteral("\"%1\" %2")
                                .arg(QLatin1String(column.jsonKey), QLatin1String(column.refused)));
            break;
        }
        case RecordList::Inputs:
            in.readList(column.jsonKey, QStringLiteral("an input's "), inputColumns(), &out.inputs);
            break;
        case RecordList::Checks:
            in.readList(column.jsonKey, QStringLiteral("a check's "), checkColumns(), &out.checks);
            break;
        case RecordList::Phases:
            in.readList(column.jsonKey, QStringLiteral("a phase's "), phaseColumns(), &out.phases);
            break;
        }
    }
    if (!in.why().isEmpty()) {
        if (why)
            *why = in.why();
        return false;
    }
    *record = out;
    return true;
}

QString digest(const Record &record)
{
    // QJsonObject keeps its keys sorted, so the compact text, and with it the digest, depends on
    // the members' values and not on the column order.
    const QByteArray json = QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

} // namespace Records
