#pragma once

#include "guests/GuestStore.h"
#include "widgets/RecordWindow.h"

#include <QHash>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// "客人管理": the guest list on the record-window pattern. A new guest may bring up to three
// companions (spouse, child, friend), each saved as a guest row of his own together with the
// guest. The command bar counts the guests who come and those undecided; the list prints, and
// goes to and comes from spreadsheets.
class TFormGuest : public RecordWindow
{
    Q_OBJECT

public:
    explicit TFormGuest(QSqlDatabase db, QWidget* parent = nullptr);

    void Prepare() override;

    // Shared by the three companion boxes: the box that was clicked.
    void CheckBoxLoveClick(Companion companion);

    // "导入" and "导出".
    void ImportClick();
    void ExportClick();
    // "座位规则": the seating rules of the guest the list is on.
    void RulesClick();
    // "收取回复": the guests' online replies, through the fetch the main window hands over
    // (parent of the "新回复" list → the status text); without one the button is hidden.
    void SetReplyFetch(std::function<QString(QWidget* parent)> fetch);
    void FetchRepliesClick();

protected:
    void insertStarted() override;
    bool checkBeforeSave() override;
    void saveExtras(const QSqlDatabase& db, qint64 id) override;
    void deleteRecord(const QSqlDatabase& db, qint64 id) override;
    void stateApplied() override;
    void print() override;

private:
    struct CompanionRow
    {
        QWidget* row = nullptr;
        QCheckBox* box = nullptr;
        QLineEdit* name = nullptr;
        QComboBox* side = nullptr;
        QComboBox* relation = nullptr;
        QComboBox* come = nullptr;
        QLineEdit* tel = nullptr;
        QLineEdit* email = nullptr;
    };

    void buildInputPanel();
    void buildCompanionPanel();
    void buildCommandBar();
    void setupGrid();
    CompanionRow& companionRow(Companion companion);
    Guest companionFields(const CompanionRow& row) const;
    QList<std::pair<Companion, Guest>> openCompanions() const;
    void clearCompanion(CompanionRow& row);
    void resetCompanions();
    void layoutCompanions();
    void recount();
    void loadReplyTexts();

    QLineEdit* EditName = nullptr;
    QComboBox* ComboFlag = nullptr;
    QComboBox* ComboRelation = nullptr;
    QComboBox* ComboCome = nullptr;
    QLineEdit* EditTel = nullptr;
    QLineEdit* EditEmail = nullptr;
    QSpinBox* SpinPeople = nullptr;
    QWidget* PanelCompanionBar = nullptr;
    QWidget* PanelCompanions = nullptr;
    QCheckBox* CheckBoxLove = nullptr;
    QCheckBox* CheckBoxSon = nullptr;
    QCheckBox* CheckBoxFriend = nullptr;
    CompanionRow m_companions[3];
    QLabel* LabelComing = nullptr;
    QLabel* LabelUndecided = nullptr;
    QPushButton* ButtonReplies = nullptr;
    QLabel* LabelReplies = nullptr;
    std::function<QString(QWidget*)> m_fetchReplies;
    // The column 回复 of each party row, read again whenever the list is.
    QHash<qint64, QString> m_replyTexts;

    // PEOPLE of the row in the editors as it was loaded (0 for a new row).
    int m_loadedPeople = 0;

    // List positions of the side and relation of the last guest saved as new (-1: none).
    int m_lastSide = -1;
    int m_lastRelation = -1;
};
