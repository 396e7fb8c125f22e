#pragma once

#include "tasks/WeddingStyles.h"

#include <QDialog>
#include <QSqlDatabase>

class QListWidget;
class QListWidgetItem;
class TFormSelectTask;

// "自定义结婚事项": which catalogue entries belong to one wedding style. The changes are held in
// memory until "确定" writes them in one transaction; "取消" and closing drop them. "高级..."
// opens the task selection window, whose changes are written at once and stay.
class TFormStyleDiy : public QDialog
{
    Q_OBJECT

public:
    explicit TFormStyleDiy(QSqlDatabase db, QWidget* parent = nullptr);

    // Fills the list for style 1..3 (another number checks nothing and changes nothing).
    void Prepare(int style);

    // The task selection window "高级..." opens; one of its own unless another is given (the
    // program's one instance).
    void setSelectionWindow(TFormSelectTask* window);
    TFormSelectTask* selectionWindow();

    QListWidget* list() const { return CheckListStyle; }
    const StyleChoice& choice() const { return m_choice; }

signals:
    // The selection window opened from "高级..." changed tasks.
    void tasksChanged();

public slots:
    void ListItemChange(QListWidgetItem* item);
    void ButtonOkClick();     // "确定"
    void ButtonCancelClick(); // "取消"
    void LinkAdvancedClick(); // "高级..."

private:
    QSqlDatabase m_db;
    StyleChoice m_choice;
    bool m_filling = false;
    TFormSelectTask* m_selection = nullptr;

    QListWidget* CheckListStyle = nullptr;
};
