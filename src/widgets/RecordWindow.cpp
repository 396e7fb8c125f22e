/*
 * Builds the record window: a vertical layout of input panel, three button bars and a grid over a
 * RecordModel. Derived windows attach editors with the bind functions, each pairing an upper-cased
 * column with a load and a value function. The actions move m_state between Browse, Insert and
 * Edit. startEditing fills the editors and ApplyEditState shows the matching bar. save writes the
 * bound values with writeRow and saveExtras in one transaction, then reloadAndSelect reads the
 * rows again and puts the grid back on the saved row.
 */
#include "widgets/RecordWindow.h"

#include "store/DataModule.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "widgets/ActionGuard.h"
#include "widgets/Banner.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A column name in brackets, so reserved words ([LEFT], [GO]) work as names.
QString quoted(const QString& column)
{
    // Bracket-quotes a name so reserved words such as [LEFT] work in generated SQL.
    return u"["_s + column + u"]"_s;
}

// The row of the record model behind an index of the grid, through any proxies between them.
int sourceRow(QModelIndex index, const QAbstractItemModel* source)
{
    // Maps the index one proxy level at a time until it belongs to the model. With a sort proxy,
    // grid row 3 may be model row 0. A model that is neither the source nor a proxy gives -1.
    while (index.isValid() && index.model() != source) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
        if (!proxy)
            return -1;
        index = proxy->mapToSource(index);
    }
    return index.isValid() ? index.row() : -1;
}

} // namespace

RecordWindow::RecordWindow(QSqlDatabase db, const QString& table, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_table(table),
      m_model(new RecordModel(m_db, table, this))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 8);
    m_layout->setSpacing(6);

    m_inputPanel = new QWidget(this);
    m_inputPanel->setObjectName(u"PanelInput"_s);
    m_layout->addWidget(m_inputPanel);

    // One out-parameter reused for the update-save and insert-save bars.
    QHBoxLayout* row = nullptr;
    // Bars are appended in order after the input panel; this order is the on-screen stacking.
    m_commandBar = buildBar(u"PanelCommand"_s, m_commandRow);
    // The list order must follow the Command enum, since commandButton indexes it by int(command):
    // Insert 0 through Close 4.
    m_commandButtons = {
        addButton(m_commandRow, u"新增"_s, u"ButtonInsert"_s, &RecordWindow::ActionInsertExecute),
        addButton(m_commandRow, u"修改"_s, u"ButtonUpdate"_s, &RecordWindow::ActionUpdateExecute),
        addButton(m_commandRow, u"删除"_s, u"ButtonDelete"_s, &RecordWindow::ActionDeleteExecute),
        addButton(m_commandRow, u"打印"_s, u"ButtonPrint"_s, &RecordWindow::print),
        addButton(m_commandRow, u"关闭"_s, u"ButtonClose"_s, &RecordWindow::reject),
    };
    // Widgets added later by addToCommandBar land after the stretch, at the right end.
    m_commandRow->addStretch(1);

    m_updateBar = buildBar(u"PanelUpdateSave"_s, row);
    addButton(row, u"保存修改"_s, u"ButtonSaveUpdate"_s, &RecordWindow::ActionSaveUpdateExecute);
    addButton(row, u"取消"_s, u"ButtonCancelUpdate"_s, &RecordWindow::ActionCancelExecute);
    row->addStretch(1);

    m_insertBar = buildBar(u"PanelInsertSave"_s, row);
    addButton(row, u"保存并继续添加下一条"_s, u"ButtonSaveExt"_s,
              &RecordWindow::ActionSaveExtExecute);
    addButton(row, u"保存"_s, u"ButtonSave"_s, &RecordWindow::ActionSaveExecute);
    addButton(row, u"取消"_s, u"ButtonCancelInsert"_s, &RecordWindow::ActionCancelExecute);
    row->addStretch(1);

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"GridRecords"_s);
    m_grid->setAccessibleName(u"列表"_s);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(8, 0, 8, 0);
    gridRow->addWidget(m_grid);
    // Stretch factor 1 gives the grid all height the panels and bars leave.
    m_layout->addLayout(gridRow, 1);
    buildGridMenu();
}

QWidget* RecordWindow::buildBar(const QString& name, QHBoxLayout*& row)
{
    auto* bar = new QWidget(this);
    bar->setObjectName(name);
    row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    m_layout->addWidget(bar);
    return bar;
}

QPushButton* RecordWindow::addButton(QHBoxLayout* row, const QString& text, const QString& name,
                                     void (RecordWindow::*slot)())
{
    auto* button = NamedButton(text, text, row->parentWidget());
    button->setObjectName(name);
    // Keeps these buttons from becoming the dialog's default when focused, so Enter in an editor
    // presses none of them.
    button->setAutoDefault(false);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

void RecordWindow::buildGridMenu()
{
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(u"MenuGrid"_s);
    m_gridMenu->addAction(u"编辑"_s, this, &RecordWindow::ActionUpdateExecute);
    m_gridMenu->addAction(u"删除"_s, this, &RecordWindow::ActionDeleteExecute);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Right-click offers the menu only over a row, never over empty grid space.
        if (m_grid->indexAt(at).isValid())
            m_gridMenu->popup(m_grid->viewport()->mapToGlobal(at));
    });
    // A left click on a data cell offers the same menu where the mouse is.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Skipped while editing, so the grid cannot start another edit or delete mid-entry.
        if (index.isValid() && !isEditing())
            m_gridMenu->popup(QCursor::pos());
    });
}

void RecordWindow::setBanner(const QString& title, const QString& text)
{
    // Deleting first lets a second call replace the banner; the first call deletes nullptr, which
    // does nothing.
    delete m_banner;
    m_banner = MakeBanner(this, title, text);
    m_layout->insertWidget(0, m_banner);
}

void RecordWindow::addPanelBelowInput(QWidget* panel)
{
    // Goes just above the command bar, so panels stack below the input panel in the order they are
    // added.
    m_layout->insertWidget(m_layout->indexOf(m_commandBar), panel);
}

void RecordWindow::addToCommandBar(QWidget* widget)
{
    m_commandRow->addWidget(widget);
}

QPushButton* RecordWindow::commandButton(Command command) const
{
    return m_commandButtons.at(int(command));
}

void RecordWindow::bindName(QLineEdit* edit, const QString& column, const QString& emptyMessage)
{
    m_nameEdit = edit;
    m_nameMessage = emptyMessage;
    bindText(edit, column);
}

void RecordWindow::bindText(QLineEdit* edit, const QString& column)
{
    const Schema::Table* table = Schema::FindTable(m_table);
    const Schema::Column* definition = table ? table->column(column) : nullptr;
    // Limits length only when the schema knows the table and column and gives a positive width.
    if (definition && definition->width > 0)
        edit->setMaxLength(definition->width);
    bindField(
        column, [edit](const QVariant& value) { edit->setText(value.toString()); },
        [edit] { return QVariant(edit->text()); });
}

void RecordWindow::bindCode(QComboBox* box, const QString& column)
{
    bindField(
        column,
        [box](const QVariant& value) {
            // A NULL clears the choice. findData gives -1 for a code no item carries, so an
            // unknown code also shows no choice.
            box->setCurrentIndex(value.isNull() ? -1 : box->findData(value.toInt()));
        },
        [box] { return box->currentIndex() < 0 ? QVariant() : box->currentData(); });
}

void RecordWindow::bindField(const QString& column, std::function<void(const QVariant&)> load,
                             std::function<QVariant()> value)
{
    // The upper-cased name matches the model's keys, which startEditing looks up, and is spliced
    // bracketed into writeRow's SQL.
    RequireIdentifier(column);
    m_bindings.append({column.toUpper(), std::move(load), std::move(value)});
}

void RecordWindow::Prepare()
{
    m_state = State::Browse;
    m_editedId.reset();
    m_changed = false;
    // No ID to keep, so the grid lands on the first row if there is one.
    reloadAndSelect(std::nullopt);
    ApplyEditState();
}

std::optional<qint64> RecordWindow::currentId() const
{
    const int row = sourceRow(m_grid->currentIndex(), m_model);
    if (row < 0)
        return std::nullopt;
    return m_model->idAt(row);
}

void RecordWindow::ApplyEditState()
{
    const bool editing = isEditing();
    m_inputPanel->setVisible(editing);
    m_insertBar->setVisible(m_state == State::Insert);
    m_updateBar->setVisible(m_state == State::Edit);
    m_commandBar->setVisible(!editing);
    m_grid->setEnabled(!editing);
    // Runs after every state change, so derived windows can refresh totals once the bars are
    // settled.
    stateApplied();
}

void RecordWindow::startEditing(State state, const QVariantMap& values)
{
    m_state = state;
    for (const Binding& binding : std::as_const(m_bindings))
        binding.load(values.value(binding.column));
    // After the editors are emptied, so presets set in insertStarted are not overwritten.
    if (state == State::Insert)
        insertStarted();
    ApplyEditState();
    if (m_nameEdit)
        m_nameEdit->setFocus();
}

void RecordWindow::ActionInsertExecute()
{
    // With no edited ID, save takes a fresh one from NextId.
    m_editedId.reset();
    startEditing(State::Insert, {});
}

void RecordWindow::ActionUpdateExecute()
{
    const std::optional<qint64> id = currentId();
    if (!id) {
        ShowInfo(u"没有可修改的数据"_s);
        return;
    }
    m_editedId = id;
    // The ID came from the current row, so rowOf finds it in the rows already loaded.
    startEditing(State::Edit, m_model->values(m_model->rowOf(*id)));
}

void RecordWindow::ActionDeleteExecute()
{
    const std::optional<qint64> id = currentId();
    if (!id) {
        ShowInfo(u"没有可删除的数据"_s);
        return;
    }
    if (!AskYesNo(u"Velamo"_s, u"是否真的要删除?"_s))
        return;
    // Taken before the reload, while the model still holds the list as shown.
    const int row = m_model->rowOf(*id);
    // Runs the hook inside the transaction, so the rows deleteRecord removes are committed
    // together.
    const bool deleted = RunGuarded([&] {
        Transaction transaction(m_db);
        deleteRecord(m_db, *id);
        transaction.commit();
    });
    if (deleted)
        m_changed = true;
    // The row below the deleted one becomes current, or the one above at the end of the list.
    std::optional<qint64> following = id;
    // With IDs 4, 7, 9, deleting 7 at row 1 selects 9, and deleting 9 at row 2 selects 7. Deleting
    // the only row selects nothing, so reloadAndSelect falls back to the first row. A failed
    // delete keeps the same ID.
    if (deleted) {
        following.reset();
        if (row + 1 < m_model->rowCount())
            following = m_model->idAt(row + 1);
        else if (row > 0)
            following = m_model->idAt(row - 1);
    }
    reloadAndSelect(following);
    ApplyEditState();
}

void RecordWindow::deleteRecord(const QSqlDatabase& db, qint64 id)
{
    // The ID is bound as a parameter; only the table name is spliced into the SQL text.
    Statement(db, u"DELETE FROM "_s + m_table + u" WHERE ID = ?"_s).bind(id).exec();
}

void RecordWindow::saveExtras(const QSqlDatabase& db, qint64 id)
{
    // By default only the row itself is written.
    Q_UNUSED(db);
    Q_UNUSED(id);
}

bool RecordWindow::save()
{
    // Both save buttons are hidden while browsing; this also makes a stray call a no-op.
    if (!isEditing())
        return false;
    if (m_nameEdit && m_nameEdit->text().trimmed().isEmpty()) {
        ShowInfo(m_nameMessage);
        m_nameEdit->setFocus();
        return false;
    }
    // The window's own checks run only once the name is present.
    if (!checkBeforeSave())
        return false;
    std::optional<qint64> savedId;
    bool gone = false;
    const bool saved = RunGuarded([&] {
        Transaction transaction(m_db);
        // Insert takes its ID inside the transaction; Edit reuses the ID fixed when editing began.
        const qint64 id = m_state == State::Insert ? NextId(m_db, m_table) : *m_editedId;
        try {
            writeRow(id);
        } catch (const RowGoneError&) {
            gone = true;
            throw;
        }
        saveExtras(m_db, id);
        transaction.commit();
        // Set only after commit, so it names a row that is now in the database.
        savedId = id;
    });
    if (gone) {
        // The message showed what was typed; the grid shows what the database holds now.
        m_state = State::Browse;
        m_editedId.reset();
        reloadAndSelect(std::nullopt);
        ApplyEditState();
        return false;
    }
    // Any other failure keeps the editors and state so the input can be corrected and saved again.
    if (!saved)
        return false; // the row stays in its state for correction
    m_state = State::Browse;
    m_editedId.reset();
    m_changed = true;
    reloadAndSelect(savedId);
    ApplyEditState();
    return true;
}

void RecordWindow::writeRow(qint64 id)
{
    QStringList columns;
    for (const Binding& binding : std::as_const(m_bindings))
        columns.append(quoted(binding.column));
    QString sql;
    if (m_state == State::Insert) {
        // With bindings NAME and FLAG this gives INSERT INTO CASH (ID, [NAME], [FLAG]) VALUES (?,
        // ?, ?).
        sql = u"INSERT INTO "_s + m_table + u" (ID, "_s + columns.join(u", "_s) + u") VALUES (?"_s +
              u", ?"_s.repeated(columns.size()) + u")"_s;
    } else {
        // With the same bindings this gives UPDATE CASH SET [NAME] = ?, [FLAG] = ? WHERE ID = ?.
        sql = u"UPDATE "_s + m_table + u" SET "_s + columns.join(u" = ?, "_s) +
              u" = ? WHERE ID = ?"_s;
    }
    Statement statement(m_db, sql);
    // Bind order follows the placeholders: ID first for an insert, last for an update, and binding
    // values in between in binding order.
    if (m_state == State::Insert)
        statement.bind(id);
    for (const Binding& binding : std::as_const(m_bindings))
        statement.bind(binding.value());
    if (m_state == State::Edit)
        statement.bind(id);
    statement.exec();
    // An update that touched no row means no row holds that ID now. The error carries the
    // non-empty typed values joined by a full-width comma.
    if (m_state == State::Edit && statement.rowsAffected() == 0) {
        QStringList typed;
        for (const Binding& binding : std::as_const(m_bindings)) {
            const QString text = binding.value().toString();
            if (!text.isEmpty())
                typed << text;
        }
        throw RowGoneError(typed.join(u"，"_s));
    }
}

void RecordWindow::ActionSaveExecute()
{
    save();
}

void RecordWindow::ActionSaveUpdateExecute()
{
    save();
}

void RecordWindow::ActionSaveExtExecute()
{
    // A new row opens only when the save succeeded; a refused save leaves the current input in
    // place.
    if (save())
        ActionInsertExecute();
}

void RecordWindow::ActionCancelExecute()
{
    // No reload. The hidden editors keep their text until the next startEditing loads new values
    // into them.
    m_state = State::Browse;
    m_editedId.reset();
    ApplyEditState();
}

void RecordWindow::reject()
{
    // Closing while a row is open drops its input, as "取消" does.
    if (isEditing())
        ActionCancelExecute();
    QDialog::reject();
}

void RecordWindow::reloadAndSelect(std::optional<qint64> id)
{
    // A failed reload is reported by RunGuarded, and the model keeps its previous rows.
    RunGuarded([this] { m_model->reload(); });
    QAbstractItemModel* shown = m_grid->model();
    int row = id ? m_model->rowOf(*id) : -1;
    // An ID that is gone, or no ID at all, falls back to the first row.
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    if (row < 0)
        return;
    QModelIndex index = m_model->index(row, 0);
    // Through any proxy the window put between the model and the grid.
    QList<const QAbstractProxyModel*> proxies;
    // Walks from the grid's model down through each proxy's source. prepend leaves the innermost
    // proxy first, so mapping runs outward from the model.
    for (auto* proxy = qobject_cast<const QAbstractProxyModel*>(shown); proxy;
         proxy = qobject_cast<const QAbstractProxyModel*>(proxy->sourceModel()))
        proxies.prepend(proxy);
    for (const QAbstractProxyModel* proxy : std::as_const(proxies))
        index = proxy->mapFromSource(index);
    // A row that a proxy filters out maps to an invalid index, so the first shown row is used
    // instead.
    if (!index.isValid() && shown->rowCount() > 0)
        index = shown->index(0, 0);
    m_grid->setCurrentIndex(index);
}
