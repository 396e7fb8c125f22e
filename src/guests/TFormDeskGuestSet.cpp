/*
 * Picks the guests of one banquet table. A DeskGuestModel holds the table's and unseated guests
 * with their marks, a DeskGuestFilter sits between it and the grid, and a FilterHeader filters
 * three of its columns. SetTable has to come before exec: it reads every guest's rules and lock
 * into m_rules and m_locked, points the model at the table and clears the filters. Marks and locks
 * stay in memory until "确定" writes them in one save, and reject reloads the model to drop them.
 * Each change of the current row refreshes the rules line and the lock box for that guest.
 */
#include "guests/TFormDeskGuestSet.h"

#include "guests/DeskGuestModel.h"
#include "guests/SeatingStore.h"
#include "guests/TFormDesk.h"
#include "widgets/ActionGuard.h"
#include "widgets/Banner.h"
#include "widgets/Delegates.h"
#include "widgets/Dialogs.h"
#include "widgets/FilterHeader.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The columns filtered from their headers: side, relation and attendance.
constexpr int kFilterColumns[] = {DeskGuestModel::Side, DeskGuestModel::Relation,
                                  DeskGuestModel::Come};
} // namespace

TFormDeskGuestSet::TFormDeskGuestSet(QSqlDatabase db, TFormDesk* desk)
    : QDialog(desk), m_desk(desk), m_model(new DeskGuestModel(std::move(db), this)),
      m_filter(new DeskGuestFilter(this))
{
    setObjectName(u"FormDeskGuestSet"_s);
    setWindowTitle(u"给客人安排座位"_s);
    setAccessibleName(u"给客人安排座位"_s);
    setModal(true);
    resize(709, 480);

    m_filter->setSourceModel(m_model);
    GridGuests = new QTableView(this);
    GridGuests->setObjectName(u"GridGuests"_s);
    GridGuests->setAccessibleName(u"客人名单"_s);
    m_header = new FilterHeader(GridGuests);
    GridGuests->setHorizontalHeader(m_header);
    GridGuests->setModel(m_filter);
    // Only the Select column shows check boxes.
    GridGuests->setItemDelegateForColumn(DeskGuestModel::Select, new CheckDelegate(GridGuests));
    GridGuests->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridGuests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridGuests->verticalHeader()->hide();
    GridGuests->setAlternatingRowColors(true);
    // Every column stretches except Select, fixed at 60 pixels.
    m_header->setSectionResizeMode(QHeaderView::Stretch);
    m_header->setSectionResizeMode(DeskGuestModel::Select, QHeaderView::Fixed);
    m_header->resizeSection(DeskGuestModel::Select, 60);
    for (int column : kFilterColumns)
        m_header->addFilterColumn(column);
    connect(m_header, &FilterHeader::filterChanged, this, &TFormDeskGuestSet::applyFilter);

    ButtonOk = new QPushButton(u"确定"_s, this);
    ButtonCancel = new QPushButton(u"取消"_s, this);
    ButtonAddGuest = new QPushButton(u"添加客人"_s, this);
    const QList<QPair<QPushButton*, QString>> buttons = {{ButtonOk, u"ButtonOk"_s},
                                                         {ButtonCancel, u"ButtonCancel"_s},
                                                         {ButtonAddGuest, u"ButtonAddGuest"_s}};
    for (const auto& [button, name] : buttons) {
        button->setObjectName(name);
        button->setAccessibleName(button->text());
        // Without auto-default, Enter in the grid presses none of the three buttons.
        button->setAutoDefault(false);
        button->setMinimumWidth(88);
    }
    connect(ButtonOk, &QPushButton::clicked, this, &TFormDeskGuestSet::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormDeskGuestSet::ButtonCancelClick);
    connect(ButtonAddGuest, &QPushButton::clicked, this, &TFormDeskGuestSet::ButtonAddGuestClick);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    // The banner's text keeps its two lines: the second one points at the guest window.
    column->addWidget(
        MakeBanner(this, u"选择客人"_s,
                   u"给每张桌子安排就座的客人名单，操作方法：在表格中勾选客人，点击确定完成\r"
                   u"如果需要管理客人名单，请点击客人管理键接"_s));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->addWidget(GridGuests, 1);
    LabelRules = new QLabel(this);
    LabelRules->setObjectName(u"LabelRules"_s);
    LabelRules->setWordWrap(true);
    CheckLock = new QCheckBox(u"锁定座位"_s, this);
    CheckLock->setObjectName(u"CheckLock"_s);
    CheckLock->setAccessibleName(u"锁定座位"_s);
    CheckLock->setToolTip(u"自动安排座位时，锁定的客人留在本桌"_s);
    // clicked fires only on a user click, not on setChecked, so showCurrentGuest never writes back
    // into m_locked; with no current row (id 0) nothing is stored.
    connect(CheckLock, &QCheckBox::clicked, this, [this](bool locked) {
        if (const qint64 guest = currentGuest())
            m_locked.insert(guest, locked);
    });
    // The box follows the current row, a mark change and a full reload, since any of them can
    // change whether the guest is chosen.
    connect(GridGuests->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormDeskGuestSet::showCurrentGuest);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TFormDeskGuestSet::showCurrentGuest);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFormDeskGuestSet::showCurrentGuest);
    auto* guestRow = new QHBoxLayout;
    guestRow->addWidget(LabelRules, 1);
    guestRow->addWidget(CheckLock);
    body->addLayout(guestRow);
    auto* row = new QHBoxLayout;
    row->addWidget(ButtonAddGuest);
    row->addStretch(1);
    row->addWidget(ButtonOk);
    row->addWidget(ButtonCancel);
    body->addLayout(row);
    column->addLayout(body, 1);
}

qint64 TFormDeskGuestSet::table() const
{
    return m_model->desk();
}

void TFormDeskGuestSet::SetTable(qint64 desk)
{
    // Rules and locks are read before the model switches tables, and m_locked is cleared by that
    // read, so locks held for the previous table are gone.
    readRulesAndLocks();
    m_model->setDesk(desk);
    // Filters go back to empty, then each one's values are taken from the new rows.
    for (int column : kFilterColumns)
        m_header->chooseFilter(column, QString());
    refreshFilterValues();
}

void TFormDeskGuestSet::refreshFilterValues()
{
    for (int column : kFilterColumns)
        m_header->setFilterValues(column, m_filter->valuesOf(column));
}

void TFormDeskGuestSet::OpenList()
{
    // Used after the guest window may have added or changed guests: rules, locks, rows and filter
    // values are all read again, dropping held marks.
    RunGuarded([this] {
        readRulesAndLocks();
        m_model->reload();
        refreshFilterValues();
    });
}

void TFormDeskGuestSet::readRulesAndLocks()
{
    // The whole plan is read fresh from the store on each call.
    const SeatingPlan plan = SeatingStore(m_model->database()).readPlan();
    QHash<qint64, QString> names;
    m_locked.clear();
    for (const Guest& guest : plan.guests) {
        names.insert(guest.id, guest.name);
        m_locked.insert(guest.id, guest.locked);
    }
    m_rules.clear();
    for (const SeatingRules::Rule& rule : plan.rules) {
        // A rule naming a guest not in the plan is skipped; otherwise it is listed under both
        // guests, so a rule between A and B shows "kind B" for A and "kind A" for B.
        if (!names.contains(rule.guest) || !names.contains(rule.other))
            continue;
        const QString kind = SeatingRules::KindText(rule.kind);
        m_rules[rule.guest] << kind + u" "_s + names.value(rule.other);
        m_rules[rule.other] << kind + u" "_s + names.value(rule.guest);
    }
}

qint64 TFormDeskGuestSet::currentGuest() const
{
    const QModelIndex current = m_filter->mapToSource(GridGuests->currentIndex());
    // 0 stands for "no current row"; m_rules and m_locked hold nothing under it.
    return current.isValid() ? m_model->guestId(current.row()) : 0;
}

void TFormDeskGuestSet::showCurrentGuest()
{
    const QModelIndex current = m_filter->mapToSource(GridGuests->currentIndex());
    const qint64 guest = currentGuest();
    const QStringList rules = m_rules.value(guest);
    LabelRules->setText(u"座位规则："_s + (rules.isEmpty() ? u"无"_s : rules.join(u"；"_s)));
    // Only a guest chosen for this table can be locked to it.
    const bool chosen = current.isValid() && m_model->isSelected(current.row());
    CheckLock->setEnabled(chosen);
    // A guest not chosen is shown unchecked even if a lock is still held for them.
    CheckLock->setChecked(chosen && m_locked.value(guest));
}

void TFormDeskGuestSet::applyFilter(int column, const QString& value)
{
    m_filter->setColumnFilter(column, value);
}

void TFormDeskGuestSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on its screen each time it is shown.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // After the window is up, so the message stands over it.
    QTimer::singleShot(0, this, &TFormDeskGuestSet::FormShow);
}

void TFormDeskGuestSet::FormShow()
{
    // Only while still open and with no rows to choose from.
    if (!isVisible() || m_model->rowCount() > 0)
        return;
    ShowInfo(
        u"当前没有客人可选，您还未录入客人或是所有客人已经安排到其它桌上了，点击确定添加新的客人"_s);
    openGuestWindow();
}

void TFormDeskGuestSet::openGuestWindow()
{
    // With no desk or no hook the list is just read again.
    if (m_desk && m_desk->hooks().openGuests)
        m_desk->hooks().openGuests(this);
    OpenList();
}

void TFormDeskGuestSet::ButtonOkClick()
{
    // A failure leaves the dialog open with the marks still held.
    const bool saved = RunGuarded([this] { m_model->save(m_locked); });
    if (!saved)
        return;
    m_guestText = GuestText(m_model->selectedNames());
    accept();
}

void TFormDeskGuestSet::ButtonCancelClick()
{
    reject();
}

void TFormDeskGuestSet::ButtonAddGuestClick()
{
    openGuestWindow();
}

void TFormDeskGuestSet::reject()
{
    // Closing drops whatever was not written.
    RunGuarded([this] { m_model->reload(); });
    QDialog::reject();
}
