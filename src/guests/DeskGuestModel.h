#pragma once

#include "guests/Guest.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QStringList>

// The guests one banquet table may take: everyone without a table and the guests of this table,
// in name order. Marks are held here until save() writes them all in one transaction; reload()
// drops them. Columns: "选择" (a check box, the only editable cell), "嘉宾姓名", "所属", "关系",
// "是否参加".
class DeskGuestModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Select,
        Name,
        Side,
        Relation,
        Come,
        ColumnCount
    };

    explicit DeskGuestModel(QSqlDatabase db, QObject* parent = nullptr);

    // The table whose guests are chosen; reloads and drops held marks.
    void setDesk(qint64 desk);
    qint64 desk() const { return m_desk; }
    QSqlDatabase database() const { return m_db; }
    // Reads the guests again (held marks are dropped). Raises SqlError.
    void reload();

    // Marks or clears a guest (row in this model).
    void setSelected(int row, bool selected);
    bool isSelected(int row) const;
    bool hasChanges() const;

    // Writes every changed mark (selected guests get this table, cleared ones 0) and every
    // row's lock (a guest is locked when he is selected and locked holds true for him) through
    // the seating store, in one transaction; on failure nothing is written and the marks stay
    // held. Raises SqlError.
    void save(const QHash<qint64, bool>& locked = {});
    // The names of the selected guests, in name order.
    QStringList selectedNames() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The guest id of a row.
    qint64 guestId(int row) const { return m_rows.at(row).guest.id; }

private:
    struct Row
    {
        Guest guest;
        bool wasSelected = false;
        bool selected = false;
    };

    QSqlDatabase m_db;
    qint64 m_desk = 0;
    QList<Row> m_rows;
};

// Shows only the rows whose side, relation and attendance texts match the chosen filters (an
// empty filter shows all).
class DeskGuestFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setColumnFilter(int column, const QString& text);
    QString columnFilter(int column) const { return m_filters.value(column); }
    // The distinct texts of a column, in code order, for its filter list.
    QStringList valuesOf(int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QHash<int, QString> m_filters;
};
