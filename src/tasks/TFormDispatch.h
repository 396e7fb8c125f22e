#pragma once

#include <QDialog>
#include <QSqlDatabase>

class PreparerCheckList;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class QWidget;

// "筹备组人员分工": every task on the left, the preparer check list of the current task on the
// right; a check or an uncheck is written at once through AssignmentService (DISPATCH and the
// task's PERSONS together). "按人员显示" shows the tasks of each preparer; "打印人员分工表"
// prints them. When the window closes after a change it emits tasksChanged.
class TFormDispatch : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDispatch(QSqlDatabase db, QWidget* parent = nullptr);

    void Prepare();
    bool changed() const { return m_changed; }
    // The ID of the task the grid is on (0 when there is none).
    qint64 currentTaskId() const;

    void done(int result) override;

public slots:
    void CheckListPersonsChange(int row, bool checked);
    void LinkOverviewClick();
    void ButtonPrintClick();

signals:
    void tasksChanged();

private:
    QWidget* buildTaskSide();
    QWidget* buildPersonSide();
    QWidget* buildOverview();
    QWidget* buildBottomBar();
    void reloadTasks(qint64 keepTaskId);
    void reloadOverview();
    void ADOQueryTaskAfterScroll();

    QSqlDatabase m_db;
    bool m_changed = false;
    QStandardItemModel* m_tasks;
    QTableView* m_taskGrid = nullptr;
    PreparerCheckList* m_persons = nullptr;
    QWidget* m_overview = nullptr;
    QTreeWidget* m_overviewTree = nullptr;
    QPushButton* m_overviewLink = nullptr;
};
