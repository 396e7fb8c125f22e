#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// "恢复备份": the backups of the open account (Backups), newest first, with the time, what
// followed each and the guests and tasks in it. "恢复" goes back to the chosen one after a
// question, backing up the present state first; afterwards reloaded() lets the main window
// show the data again.
class TFormBackups final : public QDialog
{
    Q_OBJECT

public:
    TFormBackups(const QSqlDatabase& db, std::function<void()> reloaded, QWidget* parent = nullptr);

    // Reads the list again from the backups folder.
    void refresh();
    // Goes back to the backup in the row (after the question); false when nothing changed.
    bool restoreRow(int row);

private:
    void restoreChosen();

    QSqlDatabase m_db;
    std::function<void()> m_reloaded;
    QTableWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_restore = nullptr;
    QStringList m_files; // by row
};
