#pragma once

#include "store/Money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QSqlDatabase>
#include <optional>
#include <vector>

// One row of TASK as the task list shows it.
struct TaskRow
{
    qint64 id = 0;
    QString name;
    qint64 itemId = 0;
    Money budget;
    QString persons;
    QDate beginDate;
    QDate endDate;
    Money fact;
    int status = 0;
    int goImage = 0;
    QString remark;
    qint64 defineId = 0;
    QString url;
    QString go;
    bool ruledBudget = false; // the budget follows the guest list (a budget rule)
};

// The task set of the main window: every TASK row (optionally only those of one STATUS), the
// category names of ITEM for the category column, and in-place editing that writes each change
// to the database at once (bound values). Rows are kept in ID order; views sort through a proxy
// on SortRole (the DEFINE_ID column gives catalogue order).
class TaskModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        Category,
        Budget,
        Persons,
        BeginDate,
        EndDate,
        Fact,
        Done,
        Action,
        Remark,
        DefineId,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit TaskModel(QSqlDatabase db, QObject* parent = nullptr);

    // Re-reads ITEM and TASK (the STATUS filter stays). Raises SqlError.
    void reload();
    // Drops every row and stops reading until the next reload (shutdown, before the upload).
    void close();
    bool isOpen() const { return m_open; }

    // nullopt shows every task; 0 or 1 only the tasks of that STATUS. Re-reads the rows.
    void setStatusFilter(std::optional<int> status);
    std::optional<int> statusFilter() const { return m_statusFilter; }

    // Sums over the rows that pass the filter.
    Money totalBudget() const;
    Money totalFact() const;

    const TaskRow& task(int row) const { return m_rows.at(std::size_t(row)); }
    int rowOf(qint64 taskId) const;
    QStringList categoryNames() const;
    QString categoryName(qint64 itemId) const { return m_categories.value(itemId); }

    // The two pictures of the "办理" column (GO_IMAGE 1 and 2).
    void setActionPictures(const QPixmap& window, const QPixmap& portal);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A budget or actual amount was written (the totals are due).
    void amountChanged();

private:
    QVariant displayValue(const TaskRow& task, int column) const;
    QVariant editValue(const TaskRow& task, int column) const;
    QVariant sortValue(const TaskRow& task, int column) const;
    bool writeAmount(int row, int column, const QVariant& value);
    bool writeColumn(int row, const QString& column, const QVariant& stored);
    void leaveFilterIfNeeded(int row);
    // An update that found no row (another window deleted the task): says so with what was
    // typed and reloads the grid; false.
    bool rowGone(const QString& typed);
    static QString typedText(const QString& column, const QVariant& stored);

    QSqlDatabase m_db;
    std::vector<TaskRow> m_rows;
    QHash<qint64, QString> m_categories;
    QList<qint64> m_categoryOrder;
    std::optional<int> m_statusFilter;
    QPixmap m_actionPictures[2];
    bool m_open = false;
};
