/*
 * Keeps report rows in memory and fills them from SQL. TableDataSource maps each column name,
 * upper-cased, to its position and stores one value list per row. QueryDataSource builds that
 * table by walking an executed query once. Lookups upper-case the asked name too, so field names
 * match regardless of case. A row out of range, an unknown field or a row shorter than the columns
 * reads as a null QVariant.
 */
#include "report/ReportData.h"

#include <QSqlQuery>
#include <QSqlRecord>

TableDataSource::TableDataSource(const QStringList& columns)
{
    setColumns(columns);
}

void TableDataSource::setColumns(const QStringList& columns)
{
    // Clearing first makes a second call replace the names rather than add to them. Names
    // differing only in case collide, and the later position wins.
    m_columnIndex.clear();
    for (int i = 0; i < columns.size(); ++i)
        m_columnIndex.insert(columns.at(i).toUpper(), i);
}

void TableDataSource::appendRow(const QVariantList& values)
{
    m_rows.append(values);
}

QVariant TableDataSource::value(int row, const QString& field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const int column = m_columnIndex.value(field.toUpper(), -1);
    const QVariantList& values = m_rows.at(row);
    return column >= 0 && column < values.size() ? values.at(column) : QVariant();
}

QueryDataSource::QueryDataSource(QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    setColumns(columns);
    while (query.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            values.append(query.value(i));
        appendRow(values);
    }
}
