#pragma once

#include "widgets/RecordModel.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QVBoxLayout;

// The one pattern of the record windows (preparers, guests, cash gifts): a list of the rows of
// one table and the actions 新增 / 修改 / 删除 / 保存 / 保存并继续添加下一条 / 保存修改 / 取消 over
// it, with the edit-state rule:
//   - Browse: the command bar shows and the grid is enabled;
//   - Insert: the input panel and the insert-save bar ("保存并继续添加下一条", "保存", "取消");
//   - Edit:   the input panel and the update-save bar ("保存修改", "取消").
// 修改 on an empty list says "没有可修改的数据", 删除 "没有可删除的数据" (both information);
// 删除 asks "是否真的要删除?" and only Yes deletes. Save checks the required name (trimmed,
// its own message) and then the window's own checks; the row, and whatever the window writes
// with it, goes to the database in one transaction. The close box and Esc act as "取消": input
// not saved is dropped, never written later.
//
// Layout, top to bottom: banner, input panel, panels added below it, command bar, update-save
// bar, insert-save bar, grid. Control names: ButtonInsert, ButtonUpdate, ButtonDelete,
// ButtonPrint, ButtonClose (command bar), ButtonSaveExt, ButtonSave, ButtonCancelInsert
// (insert-save bar), ButtonSaveUpdate, ButtonCancelUpdate (update-save bar), GridRecords.
//
// A window derives from it, builds its input panel in its constructor and overrides the hooks
// it needs:
//
//     TFormCash::TFormCash(QSqlDatabase db, QWidget* parent) : RecordWindow(db, u"CASH"_s, parent)
//     {
//         setBanner(u"红包记账"_s, u"客人红包录入、记账管理功能。"_s);
//         auto* grid = new QGridLayout(inputPanel());
//         grid->addWidget(new QLabel(u"嘉宾姓名："_s), 0, 0);
//         grid->addWidget(EditName, 0, 1);
//         bindName(EditName, u"NAME"_s, u"姓名不能为空"_s);      // the required name
//         bindCode(ComboFlag, u"FLAG"_s);                        // item data = stored code
//         bindField(u"CASH"_s, loadAmount, storedAmount);        // any other editor
//         model()->addColumn(u"嘉宾姓名"_s, u"NAME"_s);
//         model()->addColumn(u"所属"_s, u"FLAG"_s, flagText);
//         commandButton(Command::Insert)->setText(u"录入新的红包"_s);
//         addToCommandBar(LabelTotal);
//     }
//     bool TFormCash::checkBeforeSave() { ... AskYesNo(...) ... }  // false: stay in the state
//     void TFormCash::stateApplied() { ...recount the total when browsing... }
//     void TFormCash::print() { ... }
//
// The opener calls Prepare() and then exec().
class RecordWindow : public QDialog
{
    Q_OBJECT

public:
    enum class State
    {
        Browse,
        Insert,
        Edit
    };
    enum class Command
    {
        Insert,
        Update,
        Delete,
        Print,
        Close
    };

    RecordWindow(QSqlDatabase db, const QString& table, QWidget* parent = nullptr);

    // Back to browsing with the changed flag cleared; reads the rows again.
    virtual void Prepare();

    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }
    // A row was saved or deleted since Prepare.
    bool changed() const { return m_changed; }
    // The ID of the row the grid is on (none on an empty list), and of the row being edited.
    std::optional<qint64> currentId() const;
    std::optional<qint64> editedId() const { return m_editedId; }

    QTableView* grid() const { return m_grid; }
    RecordModel* model() const { return m_model; }
    QPushButton* commandButton(Command command) const;

public slots:
    void ActionInsertExecute();
    void ActionUpdateExecute();
    void ActionDeleteExecute();
    void ActionSaveExecute();
    void ActionSaveExtExecute();
    void ActionSaveUpdateExecute();
    void ActionCancelExecute();

protected:
    // Building (constructor of the window).
    void setBanner(const QString& title, const QString& text);
    QWidget* inputPanel() const { return m_inputPanel; }
    void addPanelBelowInput(QWidget* panel);
    void addToCommandBar(QWidget* widget);
    // The required name: checked after trimming, refused with message (focus goes back to it).
    void bindName(QLineEdit* edit, const QString& column, const QString& emptyMessage);
    // A text column; the edit takes at most as many characters as the column holds.
    void bindText(QLineEdit* edit, const QString& column);
    // A code column shown as a drop-down whose items carry the codes as data; no choice = NULL.
    void bindCode(QComboBox* box, const QString& column);
    // Any editor: load puts a stored value in it (NULL for a new row), value gives the value to
    // store.
    void bindField(const QString& column, std::function<void(const QVariant&)> load,
                   std::function<QVariant()> value);
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QSqlDatabase database() const { return m_db; }

    // Hooks.
    // After a new row's editors were emptied (presets go here).
    virtual void insertStarted() {}
    // After the name check, before anything is written; false keeps the row in its state.
    virtual bool checkBeforeSave() { return true; }
    // Inside the save's transaction, after the row itself was written (state() is still Insert
    // or Edit, id the row's ID): further rows written with it.
    virtual void saveExtras(const QSqlDatabase& db, qint64 id);
    // Deletes the row inside the delete's transaction; by default only the row itself.
    virtual void deleteRecord(const QSqlDatabase& db, qint64 id);
    // After the edit-state rule was applied (counters, totals, companion panels).
    virtual void stateApplied() {}
    // "打印".
    virtual void print() {}

    // Applies the edit-state rule for the current state.
    void ApplyEditState();

    void reject() override;

private:
    struct Binding
    {
        QString column;
        std::function<void(const QVariant&)> load;
        std::function<QVariant()> value;
    };

    QWidget* buildBar(const QString& name, QHBoxLayout*& row);
    QPushButton* addButton(QHBoxLayout* row, const QString& text, const QString& name,
                           void (RecordWindow::*slot)());
    void buildGridMenu();
    void startEditing(State state, const QVariantMap& values);
    bool save();
    void writeRow(qint64 id);
    void reloadAndSelect(std::optional<qint64> id);

    QSqlDatabase m_db;
    QString m_table;
    State m_state = State::Browse;
    bool m_changed = false;
    std::optional<qint64> m_editedId;
    QList<Binding> m_bindings;
    QLineEdit* m_nameEdit = nullptr;
    QString m_nameMessage;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_inputPanel = nullptr;
    QWidget* m_commandBar = nullptr;
    QWidget* m_updateBar = nullptr;
    QWidget* m_insertBar = nullptr;
    QHBoxLayout* m_commandRow = nullptr;
    QList<QPushButton*> m_commandButtons;
    RecordModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QMenu* m_gridMenu = nullptr;
};
