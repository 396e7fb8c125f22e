#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QListWidget;
class QListWidgetItem;
class TFormAddTask;

// "确定婚礼事项": one check list per category; an entry is checked exactly when a task carries
// its name. Checking makes the task, unchecking deletes it (each change written at once); a task
// that carries work is deleted only after a question that lists it. When
// the window closes after a change, the task list is due for a reload.
class TFormSelectTask : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSelectTask(QSqlDatabase db, QWidget* parent = nullptr);

    // The categories of the lists, in the window's order (top, middle left and right, bottom
    // left and right).
    static constexpr int kCategories[5] = {20, 30, 40, 10, 90};

    void Prepare();
    bool isChanged() const { return m_changed; }
    void setChanged() { m_changed = true; }

    // The check list of a category (nullptr for another category).
    QListWidget* listOf(int itemId) const;
    TFormAddTask* addDialog();

signals:
    // The window closed after tasks changed.
    void tasksChanged();

public slots:
    void ListItemChange(QListWidgetItem* item);
    void AddLinkClick(int itemId);
    void ButtonCloseClick(); // "关闭"

protected:
    void done(int result) override;

private:
    QWidget* buildCategory(int position);
    void markItems(const QString& name, bool checked);
    // Before unchecking deletes the task of name: true when it carries no work or the person
    // said Yes to deleting it.
    bool confirmDelete(const QString& name);

    QSqlDatabase m_db;
    bool m_changed = false;
    bool m_filling = false; // marks set by the program run no change
    QListWidget* m_lists[5] = {};
    TFormAddTask* m_addDialog = nullptr;
};
