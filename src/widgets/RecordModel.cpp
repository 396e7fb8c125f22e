/*
 * Holds a table's rows in memory for a Qt grid. reload runs SELECT * in m_orderBy order and stores
 * each row as a map keyed by upper-cased field name. The columns added with addColumn decide what
 * the grid sees: each one picks a key out of those maps and can format the value through its
 * Display function. idAt and rowOf translate between grid rows and the ID field. The window uses
 * them to keep a row selected across reloads.
 */
#include "widgets/RecordModel.h"

#include "store/Collation.h"
#include "store/Statement.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

RecordModel::RecordModel(QSqlDatabase db, QString table, QObject* parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_table(std::move(table)),
      m_orderBy(u"NAME COLLATE "_s + QString::fromUtf16(kPinyinCollation) + u", ID"_s)
{
    // reload splices m_table into SQL text, so the name goes through RequireIdentifier first.
    RequireIdentifier(m_table);
}

void RecordModel::addColumn(const QString& caption, const QString& column, Display display,
                            Qt::Alignment alignment)
{
    // Upper-casing here matches the upper-cased keys reload stores, so "name" and "NAME" find the
    // same value.
    m_columns.append({caption, column.toUpper(), std::move(display), alignment});
}

void RecordModel::reload()
{
    // All rows are read before the reset begins, so an error raised by exec or next leaves the
    // previous rows on screen.
    QList<QVariantMap> rows;
    Statement s(m_db, u"SELECT * FROM "_s + m_table + u" ORDER BY "_s + m_orderBy);
    s.exec();
    while (s.next()) {
        const QSqlRecord record = s.query().record();
        QVariantMap values;
        for (int i = 0; i < record.count(); ++i)
            values.insert(record.fieldName(i).toUpper(), record.value(i));
        rows.append(values);
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    // Guards against indexes from before a reset or past the declared columns.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Column& column = m_columns.at(index.column());
    // The column's alignment applies to every row whatever the value.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // A field the query did not return gives an invalid QVariant. Without a Display function, its
    // cell shows empty text.
    const QVariant value = m_rows.at(index.row()).value(column.name);
    // Display and tooltip both get the same formatted text.
    return column.display ? column.display(value) : value.toString();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns.at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

qint64 RecordModel::idAt(int row) const
{
    // The row must exist; at() does not check bounds.
    return ReadInteger(m_rows.at(row).value(u"ID"_s));
}

int RecordModel::rowOf(qint64 id) const
{
    // Linear scan returning the first row with that ID. With IDs 4, 7, 9, rowOf(9) is 2 and
    // rowOf(5) is -1.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (idAt(row) == id)
            return row;
    }
    return -1;
}
