#pragma once

#include "tasks/Payments.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskRules.h"

#include <QWidget>

class QLabel;
class QPushButton;
class SummaryRow;
class TaskGrid;

// The left side of the main window: the task grid with its header row, filter buttons, totals,
// links, the countdown to the wedding date and the payments due soon. Windows that change tasks
// call ReloadTasks; the windows a task opens are asked for through the signals.
class TaskPane : public QWidget
{
    Q_OBJECT

public:
    explicit TaskPane(QSqlDatabase db, QWidget* parent = nullptr);

    // Reads the tasks again; the cursor stays on the task it was on (the first row when that
    // task is gone).
    void ReloadTasks();
    // Reads the tasks again and puts the cursor on one (a task just added): a status or
    // category filter that would hide it is dropped first.
    void ShowTask(qint64 taskId);
    void UpdateCountdown();
    // Names the open payments overdue or due in the next 14 days beside the countdown.
    void UpdatePaymentsDue();
    // "3 天后付 酒店尾款 ￥20,000"; two by name, then how many in all.
    static QString PaymentsDueText(const QList<Payments::DuePayment>& due);
    void RebuildTaskPersons();
    // Recomputes the totals row from the rows the grid shows.
    void UpdateTotals();
    // Closes the task set (shutdown, before the upload).
    void CloseTasks();

    void setCompact(bool compact);
    void setActionPictures(const QPixmap& window, const QPixmap& portal);
    // The date the countdown counts from; today unless a test fixes it.
    void setToday(const QDate& today) { m_today = today; }

    TaskModel* model() const { return m_model; }
    TaskGrid* grid() const { return m_grid; }
    // A full address for a task's URL or GO text (a path is a page of the portal).
    static QString PageAddress(const QString& text);

signals:
    // A "办理" cell asks for a window of the program (never Portal or None).
    void windowRequested(TaskAction action);
    void preparersRequested(qint64 taskId);
    void addTaskRequested();
    // The focused task's page address changed (empty for none).
    void focusedUrlChanged(const QString& url);

private:
    QWidget* buildHeaderRow();
    QWidget* buildFooter();
    QPushButton* linkButton(const QString& text, const QString& name);
    void onActionClicked(const TaskRow& task);
    void onDeleteClicked();
    void setStatusFilter(std::optional<int> status);

    QSqlDatabase m_db;
    TaskModel* m_model;
    TaskGrid* m_grid;
    QWidget* m_headerRow = nullptr;
    SummaryRow* m_totals = nullptr;
    QLabel* m_countdown = nullptr;
    QPushButton* m_showAll = nullptr; // "全部"
    QLabel* m_paymentsDue = nullptr;
    QDate m_today;
};
