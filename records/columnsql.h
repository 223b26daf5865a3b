#pragma once

#include "records/recordcolumns.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// The described columns in statements of the station's file and of the server: the lists of
// names they write and read, and the rows read back by name, never by position.
namespace Records {

// "a, b, c"
inline QString joinedNames(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

// "INSERT INTO checks (record_id, position, command, ...) VALUES (?, ?, ?, ...)": a row of a
// record's list.
template <typename Row>
QString listInsertSql(const QString &table, std::span<const Column<Row>> columns)
{
    const QStringList names =
        QStringList{QStringLiteral("record_id"), QStringLiteral("position")} + columnNames(columns);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, joinedNames(names), QStringList(names.size(), QStringLiteral("?")).join(", "));
}

// The stored values of a list's rows, each after its record's id and its position, row after
// row; "convert" turns each stored value into what is bound.
template <typename Row, typename Convert>
void appendListValues(QVariantList *values, const QVariant &id, const QList<Row> &rows, int first,
                      std::span<const Column<Row>> columns, Convert convert)
{
    for (int i = 0; i < rows.size(); ++i) {
        values->append(id);
        values->append(first + i);
        for (const Column<Row> &column : columns)
            values->append(convert(column.form, column.get(rows[i])));
    }
}

// Reads the described columns that a query's answer holds, found by their names once per
// query; a described column the answer lacks leaves the row's member as it is.
template <typename ColumnType> class ColumnReader
{
public:
    ColumnReader(const QSqlQuery &query, std::span<const ColumnType> columns) : m_columns(columns)
    {
        const QSqlRecord answer = query.record();
        for (const ColumnType &column : columns)
            m_index.append(column.set ? answer.indexOf(QLatin1String(column.name)) : -1);
    }

    template <typename Row> void read(const QSqlQuery &query, Row *row) const
    {
        for (qsizetype i = 0; i < m_index.size(); ++i) {
            if (m_index[i] >= 0)
                m_columns[i].set(*row, query.value(m_index[i]));
        }
    }

private:
    std::span<const ColumnType> m_columns;
    QList<int> m_index;
};

} // namespace Records
