#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// "座位规则": the rules of one guest with the other guests (必须同桌, 最好同桌, 最好不同桌,
// 不能同桌). "添加" sets a rule with the guest picked (a rule of another kind between the same two
// guests replaces the first; the same rule again, the guest himself or a name not in the list is
// refused with a message), "删除" removes the chosen one; each is written at once.
class TFormGuestRules : public QDialog
{
    Q_OBJECT

public:
    TFormGuestRules(QSqlDatabase db, QWidget* parent = nullptr);

    // Shows the rules of the guest. Raises SqlError.
    void SetGuest(qint64 guest);

    void ButtonAddClick();
    void ButtonRemoveClick();

    QListWidget* ruleList() const { return ListRules; }
    QComboBox* kindBox() const { return ComboKind; }
    QComboBox* otherBox() const { return ComboOther; }

private:
    void reload();

    QSqlDatabase m_db;
    qint64 m_guest = 0;
    QString m_name;
    QLabel* LabelGuest;
    QListWidget* ListRules;
    QComboBox* ComboKind;
    QComboBox* ComboOther;
    QPushButton* ButtonAdd;
    QPushButton* ButtonRemove;
    QPushButton* ButtonClose;
};
