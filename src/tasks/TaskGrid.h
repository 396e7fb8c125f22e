#pragma once

#include "tasks/TaskModel.h"

#include <QSortFilterProxyModel>
#include <QTableView>

class FilterHeader;

// The rows the grid shows: catalogue order (DEFINE_ID) until a header click picks a column,
// and optionally only one category (the header's filter list).
class TaskSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TaskSortProxy(QObject* parent = nullptr);
    void setCategory(const QString& category);
    QString category() const { return m_category; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_category;
};

// The task grid: TaskModel through TaskSortProxy with the cell delegates of each column and the
// two layouts (compact: name, actual amount and done without a header, 34-pixel rows; full:
// every column with the header, 24-pixel rows).
class TaskGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TaskGrid(TaskModel* model, QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    TaskModel* taskModel() const { return m_model; }
    TaskSortProxy* proxy() const { return m_proxy; }
    FilterHeader* filterHeader() const { return m_header; }

    // The focused task, or nullptr when the grid is empty.
    const TaskRow* focusedTask() const;
    // Puts the cursor on a task's name and scrolls it into view; false when the grid does not
    // show that task (none has the id, or a filter hides it).
    bool focusTask(qint64 taskId);
    // Shows every category again (the header's filter list back on "all").
    void clearCategoryFilter();
    // Source rows in the order the grid shows them.
    QList<int> visibleSourceRows() const;
    // Design width of a column; the columns shown share the grid's width in these proportions.
    static int designWidth(int column);

    // Writes what the open cell editor holds (shutdown, before the upload).
    void postPendingEdit();

    // Refreshes the category list of the header after a reload.
    void refreshCategories();

signals:
    void actionClicked(const TaskRow& task);
    void preparersClicked(const TaskRow& task);
    void focusedTaskChanged(const TaskRow* task);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void onHeaderClicked(int column);
    void stretchColumns();
    void installDelegates();

    TaskModel* m_model;
    TaskSortProxy* m_proxy;
    FilterHeader* m_header;
    bool m_compact = true;
    bool m_headerSort = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
