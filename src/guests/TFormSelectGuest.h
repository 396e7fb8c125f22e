#pragma once

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QListWidget;
class QPushButton;

// "选择打印哪些客人的名牌": every guest in a check list, all checked at first; "打印" prints
// the name plates of the checked guests, two to a page.
class TFormSelectGuest : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSelectGuest(QSqlDatabase db, QWidget* parent = nullptr);

    void Prepare();
    // The ids of the checked guests, in list order.
    QList<qint64> checkedIds() const;

    // "打印".
    void ButtonPrintClick();

private:
    QSqlDatabase m_db;
    QListWidget* CheckListGuests = nullptr;
    QPushButton* ButtonPrint = nullptr;
    QPushButton* ButtonClose = nullptr;
};
