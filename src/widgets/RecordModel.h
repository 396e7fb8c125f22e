#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <functional>

// The read-only rows of one table for a record window's grid: every column of the table per
// row (by upper-case name), shown through the columns the window declares. Rows are read in
// the window's order (by default its name in pinyin order, then ID).
class RecordModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Turns a stored value into the cell's text (codes to their names, amounts formatted).
    using Display = std::function<QString(const QVariant&)>;

    RecordModel(QSqlDatabase db, QString table, QObject* parent = nullptr);

    // A visible column: its header, the table column it shows and how.
    void addColumn(const QString& caption, const QString& column, Display display = {},
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // The ORDER BY clause of the rows (program text), e.g. "NAME COLLATE PINYIN, ID".
    void setOrder(const QString& orderBy) { m_orderBy = orderBy; }

    // Reads the rows again. Raises SqlError.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The stored values of a row (keys: upper-case column names) and its ID.
    const QVariantMap& values(int row) const { return m_rows.at(row); }
    qint64 idAt(int row) const;
    // The row holding that ID, or -1.
    int rowOf(qint64 id) const;
    const QString& table() const { return m_table; }

private:
    struct Column
    {
        QString caption;
        QString name;
        Display display;
        Qt::Alignment alignment;
    };

    QSqlDatabase m_db;
    QString m_table;
    QString m_orderBy;
    QList<Column> m_columns;
    QList<QVariantMap> m_rows;
};
