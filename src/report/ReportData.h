#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// The rows a report prints: a fixed number of rows of named values. Rows are read by index
// because keeping a group together needs to look ahead to the group's end.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // The value of the named field (case-insensitive) in row; an unknown field gives null.
    virtual QVariant value(int row, const QString& field) const = 0;
};

// Rows held in memory: column names and one list of values per row.
class TableDataSource : public ReportDataSource
{
public:
    TableDataSource() = default;
    explicit TableDataSource(const QStringList& columns);

    void setColumns(const QStringList& columns);
    // A row shorter than the columns reads null for the missing values.
    void appendRow(const QVariantList& values);

    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString& field) const override;

private:
    QHash<QString, int> m_columnIndex; // upper-case name -> position
    QList<QVariantList> m_rows;
};

// The rows of an executed query, read once when the source is made (the query is left at its
// end); field names are the query's column names or aliases.
class QueryDataSource : public TableDataSource
{
public:
    explicit QueryDataSource(QSqlQuery& query);
};
