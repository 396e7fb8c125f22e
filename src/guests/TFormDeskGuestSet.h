#pragma once

#include <QDialog>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

class DeskGuestFilter;
class DeskGuestModel;
class FilterHeader;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class TFormDesk;

// "给客人安排座位": chooses the guests of one banquet table from the guests without a table and
// those already at it. Marks are held until "确定" writes them all at once; "取消", closing and
// "添加客人" drop them. Under the list stand the seating rules of the guest the list is on and
// "锁定座位", which keeps a chosen guest at this table when seats are proposed (held the same
// way; a guest who leaves the table is no longer locked).
class TFormDeskGuestSet : public QDialog
{
    Q_OBJECT

public:
    // The guest window is opened through the plan's hooks (desk may be null: no guest window).
    TFormDeskGuestSet(QSqlDatabase db, TFormDesk* desk);

    // Remembers the table and reads its guests (held marks are dropped). Raises SqlError.
    void SetTable(qint64 desk);
    void OpenList();
    qint64 table() const;

    // The guest text of the table after "确定": the chosen names in name order.
    QString guestText() const { return m_guestText; }
    DeskGuestModel* model() const { return m_model; }
    QTableView* grid() const { return GridGuests; }

    // "确定", "取消", "添加客人".
    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonAddGuestClick();

    // Closing drops the held marks.
    void reject() override;

    QLabel* rulesLabel() const { return LabelRules; }
    QCheckBox* lockBox() const { return CheckLock; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void openGuestWindow();
    void applyFilter(int column, const QString& value);
    void refreshFilterValues();
    void readRulesAndLocks();
    void showCurrentGuest();
    qint64 currentGuest() const;

    TFormDesk* m_desk;
    DeskGuestModel* m_model;
    DeskGuestFilter* m_filter;
    FilterHeader* m_header;
    QTableView* GridGuests;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QPushButton* ButtonAddGuest;
    QLabel* LabelRules;
    QCheckBox* CheckLock;
    QString m_guestText;
    QHash<qint64, QStringList> m_rules; // rule texts by guest
    QHash<qint64, bool> m_locked;       // held locks by guest
};
