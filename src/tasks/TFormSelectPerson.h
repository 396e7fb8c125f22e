#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class PreparerCheckList;

// "选择办事人员": the preparers of one task. "确定" writes the checked preparers to DISPATCH and
// the task's PERSONS together (AssignmentService::SetPreparers) and emits tasksChanged;
// "取消" and the close box change nothing. "办事人员管理" opens the preparer window through
// the opener's function and then shows the list again.
class TFormSelectPerson : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSelectPerson(QSqlDatabase db, QWidget* parent = nullptr);

    // The task whose preparers are chosen; checks its preparers.
    void Prepare(qint64 taskId);
    qint64 taskId() const { return m_taskId; }
    PreparerCheckList* checkList() const { return m_persons; }
    // Opens the preparer window modally (set by the opener).
    void setManagePreparers(std::function<void()> open) { m_managePreparers = std::move(open); }

public slots:
    void ButtonOkClick();
    void LinkManagePersonsClick();

signals:
    void tasksChanged();

private:
    QSqlDatabase m_db;
    qint64 m_taskId = 0;
    PreparerCheckList* m_persons;
    std::function<void()> m_managePreparers;
};
