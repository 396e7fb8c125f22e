/*
 * Shows the catalogue entries in five category lists, checking each entry whose name matches a
 * task. A check or uncheck writes at once through Catalogue::SetChosen; unchecking a task someone
 * has worked on asks first. m_filling marks check changes made by the code, so ListItemChange
 * skips them. The add links open a shared TFormAddTask and then refill the lists. m_changed
 * gathers writes until done emits tasksChanged once.
 */
#include "tasks/TFormSelectTask.h"

#include "store/Statement.h"
#include "tasks/Catalogue.h"
#include "tasks/TaskEntryDialogs.h"
#include "tasks/WeddingStyles.h"
#include "widgets/ActionGuard.h"
#include "widgets/Banner.h"
#include "widgets/CheckListClicks.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct CategoryTexts
{
    QString heading;
    QString addLink;
};

// Indexed by position, in step with kCategories and m_lists, which hold five entries each.
const CategoryTexts kTexts[5] = {
    {u"婚礼用品采购"_s, u"增加婚礼用品采购类事项"_s},
    {u"婚礼预定"_s, u"增加婚礼预定类事项"_s},
    {u"婚礼筹备"_s, u"增加婚礼筹备类事项"_s},
    {u"婚俗礼仪"_s, u"增加婚俗礼仪类事项"_s},
    {u"其它事项"_s, u"增加其它类事项"_s},
};

// The names the task list carries.
QSet<QString> taskNames(const QSqlDatabase& db)
{
    // A set, so tasks that share a name count once when marking entries.
    QSet<QString> names;
    Statement s(db, u"SELECT NAME FROM TASK"_s);
    for (s.exec(); s.next();)
        names.insert(s.text(0));
    return names;
}

} // namespace

TFormSelectTask::TFormSelectTask(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(u"FormSelectTask"_s);
    setWindowTitle(u"确定婚礼事项"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* lists = new QGridLayout;
    lists->setContentsMargins(10, 8, 10, 0);
    lists->setSpacing(10);
    // Position 0 spans both columns of the top row, and the other four categories fill two rows of
    // two.
    lists->addWidget(buildCategory(0), 0, 0, 1, 2);
    lists->addWidget(buildCategory(1), 1, 0);
    lists->addWidget(buildCategory(2), 1, 1);
    lists->addWidget(buildCategory(3), 2, 0);
    lists->addWidget(buildCategory(4), 2, 1);
    // The purchases show in columns and need less height than the lists below.
    lists->setRowStretch(0, 2);
    lists->setRowStretch(1, 3);
    lists->setRowStretch(2, 3);

    auto* close = NamedButton(u"关闭"_s, u"关闭"_s, this);
    close->setObjectName(u"ButtonClose"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &TFormSelectTask::ButtonCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 8, 10, 10);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(MakeBanner(this, u"确定婚礼事项"_s,
                                 u"确定您的婚礼需办理哪些事情，您也可以增加更多的婚礼事项"_s));
    column->addLayout(lists, 1);
    column->addLayout(buttons);
    resize(780, 640);
}

QWidget* TFormSelectTask::buildCategory(int position)
{
    // Object names use the category's item ID rather than the position, e.g. "CheckList" followed
    // by that ID.
    const int itemId = kCategories[position];
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* heading = new QLabel(kTexts[position].heading, box);
    heading->setObjectName(u"LabelCategory"_s + QString::number(itemId));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* add = NamedButton(kTexts[position].addLink, kTexts[position].addLink, box);
    add->setObjectName(u"LinkAdd"_s + QString::number(itemId));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setProperty("link", true);
    add->setAutoDefault(false);
    // itemId is captured by value, so each link opens the add dialog for its own category.
    connect(add, &QPushButton::clicked, this, [this, itemId] { AddLinkClick(itemId); });
    auto* top = new QHBoxLayout;
    top->addWidget(heading);
    top->addStretch(1);
    top->addWidget(add);
    column->addLayout(top);

    auto* list = new QListWidget(box);
    list->setObjectName(u"CheckList"_s + QString::number(itemId));
    list->setAccessibleName(kTexts[position].heading);
    // The wide list of purchases shows its entries in columns.
    if (position == 0) {
        list->setFlow(QListView::LeftToRight);
        list->setWrapping(true);
        list->setResizeMode(QListView::Adjust);
        list->setGridSize(QSize(180, 22));
    }
    connect(list, &QListWidget::itemChanged, this, &TFormSelectTask::ListItemChange);
    TakeDoubleClickAsTwoClicks(list);
    column->addWidget(list, 1);
    m_lists[position] = list;
    return box;
}

QListWidget* TFormSelectTask::listOf(int itemId) const
{
    // Returns nullptr for an item ID that is not in kCategories.
    for (int i = 0; i < 5; ++i) {
        if (kCategories[i] == itemId)
            return m_lists[i];
    }
    return nullptr;
}

void TFormSelectTask::Prepare()
{
    m_changed = false;
    // Set while filling, so the setCheckState calls below do not reach ListItemChange as user
    // changes.
    m_filling = true;
    for (QListWidget* list : m_lists)
        list->clear();
    RunGuarded([this] {
        // An entry is checked when a task of the same name exists, so a name found in two
        // categories is checked in both.
        const QSet<QString> chosen = taskNames(m_db);
        for (const CatalogueEntry& entry : WeddingStyles::ReadCatalogue(m_db)) {
            QListWidget* list = listOf(int(entry.itemId));
            if (!list)
                continue; // an entry of another category is in no list
            auto* item = new QListWidgetItem(entry.name, list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(chosen.contains(entry.name) ? Qt::Checked : Qt::Unchecked);
        }
    });
    m_filling = false;
}

void TFormSelectTask::ListItemChange(QListWidgetItem* item)
{
    if (m_filling)
        return;
    const QString name = item->text();
    const bool checked = item->checkState() == Qt::Checked;
    // Checking never asks a question. Unchecking a task that was worked on writes only if the user
    // agrees; otherwise the box is checked again.
    if (!checked && !confirmDelete(name)) {
        markItems(name, true); // kept: nothing was written
        return;
    }
    // If the write fails, the box goes back to the state it had before the click.
    if (!RunGuarded([&] { Catalogue::SetChosen(m_db, name, checked); })) {
        markItems(name, !checked); // nothing was written: the mark goes back
        return;
    }
    m_changed = true;
    // Brings every entry of the same name, in any list, to the new state.
    markItems(name, checked);
}

bool TFormSelectTask::confirmDelete(const QString& name)
{
    QList<Catalogue::WorkedTask> worked;
    // If the read fails, this returns false, which the caller treats as a refusal, so the entry
    // stays checked.
    if (!RunGuarded(
            [&] { worked = Catalogue::WorkedOn(m_db, {Catalogue::FirstTaskNamed(m_db, name)}); }))
        return false;
    // A task nobody worked on goes without a question.
    return worked.isEmpty() || AskYesNo(u"提示"_s, Catalogue::DeleteWorkedQuestion(worked));
}

void TFormSelectTask::markItems(const QString& name, bool checked)
{
    // Entries of one name share the state of that name.
    m_filling = true;
    for (QListWidget* list : m_lists) {
        for (QListWidgetItem* item : list->findItems(name, Qt::MatchExactly))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

TFormAddTask* TFormSelectTask::addDialog()
{
    // Created once, with this dialog as parent, and reused by every add link.
    if (!m_addDialog)
        m_addDialog = new TFormAddTask(m_db, this);
    return m_addDialog;
}

void TFormSelectTask::AddLinkClick(int itemId)
{
    TFormAddTask* dialog = addDialog();
    dialog->Prepare();
    dialog->setCategory(itemId);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // Prepare resets m_changed, so the flag is set after it to keep the new task counted.
    Prepare();
    m_changed = true;
}

void TFormSelectTask::ButtonCloseClick()
{
    accept();
}

void TFormSelectTask::done(int result)
{
    // The base close runs first; clearing the flag stops a later done from emitting again for the
    // same changes.
    QDialog::done(result);
    if (m_changed) {
        m_changed = false;
        emit tasksChanged();
    }
}
