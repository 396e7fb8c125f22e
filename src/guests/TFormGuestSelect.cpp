/*
 * Lets the user pick one guest from a searchable list. reload reads PickerRows for the current
 * search into m_rows and mirrors them into a three-column model. Column 0 of each row carries the
 * row's position in m_rows. Clicking a row pops up a menu; its single action looks that position
 * up, stores the guest in m_chosen and accepts the dialog. Prepare clears the earlier choice
 * before reading again.
 */
#include "guests/TFormGuestSelect.h"

#include "guests/GuestCodes.h"
#include "guests/GuestFilter.h"
#include "guests/GuestPicker.h"
#include "widgets/ActionGuard.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The role under which column 0 keeps the row's index into m_rows.
constexpr int kRowIndexRole = Qt::UserRole + 1;
}

TFormGuestSelect::TFormGuestSelect(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db))
{
    setObjectName(u"FormGuestSelect"_s);
    setWindowTitle(u"选择客人"_s);
    resize(402, 465);
    auto* column = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    auto* label = new QLabel(u"按姓名查找："_s, this);
    EditSearch = new QLineEdit(this);
    EditSearch->setObjectName(u"EditSearch"_s);
    EditSearch->setAccessibleName(u"按姓名查找"_s);
    searchRow->addWidget(label);
    searchRow->addWidget(EditSearch, 1);
    column->addLayout(searchRow);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({u"姓名"_s, u"所属"_s, u"关系"_s});
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(u"GridGuests"_s);
    DBGrid->setAccessibleName(u"客人列表"_s);
    DBGrid->setModel(m_model);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->hide();
    DBGrid->setAlternatingRowColors(true);
    // The side and relation columns, 1 and 2, get the code filters.
    InstallCodeFilters(DBGrid, {1, 2});
    column->addWidget(DBGrid, 1);

    MenuChoose = new QMenu(this);
    MenuChoose->setObjectName(u"MenuChoose"_s);
    MenuChoose->addAction(u"选择此客人"_s, this, &TFormGuestSelect::ChooseGuestClick);
    // Any click on a valid cell opens the menu at the cursor. A guest is chosen only through the
    // menu's action, never by the click alone.
    connect(DBGrid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            MenuChoose->popup(QCursor::pos());
    });
    connect(EditSearch, &QLineEdit::textChanged, this, &TFormGuestSelect::EditSearchChange);
}

void TFormGuestSelect::Prepare()
{
    m_chosen.reset();
    reload();
}

void TFormGuestSelect::EditSearchChange(const QString& text)
{
    // Once the search has been set by an edit, it stays set for later openings, because Prepare
    // does not reset it.
    m_search = text;
    reload();
}

void TFormGuestSelect::reload()
{
    m_rows.clear();
    // m_rows is cleared first, so a failed read leaves the list empty instead of showing stale
    // rows.
    RunGuarded([this] { m_rows = PickerRows(m_db, m_search); });
    m_model->setRowCount(0);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Guest& guest = m_rows.at(i);
        QList<QStandardItem*> cells = {
            new QStandardItem(guest.name), new QStandardItem(GuestCodes::SideText(int(guest.side))),
            new QStandardItem(GuestCodes::RelationText(int(guest.relation)))};
        // The stored index lets ChooseGuestClick map a view row back to m_rows whatever the
        // filters do to the order of the rows.
        cells.first()->setData(i, kRowIndexRole);
        m_model->appendRow(cells);
    }
    RefreshCodeFilters(DBGrid);
    // The first row is made current, so the menu's action always has a row to use once any rows
    // are listed.
    if (DBGrid->model()->rowCount() > 0)
        DBGrid->setCurrentIndex(DBGrid->model()->index(0, 0));
}

void TFormGuestSelect::ChooseGuestClick()
{
    const QModelIndex current = DBGrid->currentIndex();
    if (!current.isValid())
        return;
    // QList::value gives a default Guest for an index out of range instead of failing.
    const int row = current.siblingAtColumn(0).data(kRowIndexRole).toInt();
    m_chosen = m_rows.value(row);
    accept();
}
