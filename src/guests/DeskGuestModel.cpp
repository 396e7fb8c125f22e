/*
 * Keeps the guests one table may take as in-memory rows, each with the mark it was loaded with and
 * its current mark, so the view changes marks freely and save() writes them through SeatingStore.
 * reload() empties the model before querying, then resets it again with the new rows.
 * DeskGuestFilter sits on top and compares the display texts of chosen columns.
 */
#include "guests/DeskGuestModel.h"

#include "guests/GuestCodes.h"
#include "guests/SeatingStore.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

DeskGuestModel::DeskGuestModel(QSqlDatabase db, QObject* parent)
    : QAbstractTableModel(parent), m_db(std::move(db))
{
}

void DeskGuestModel::setDesk(qint64 desk)
{
    // Changing the table reloads, so any held marks are dropped.
    m_desk = desk;
    reload();
}

void DeskGuestModel::reload()
{
    // Emptied before the query: if the query raises SqlError the model shows no rows rather than
    // stale ones.
    beginResetModel();
    m_rows.clear();
    endResetModel();
    // Unseated counts a guest whose table was removed elsewhere (a restored copy) as well. A
    // guest whose DESK is empty (NULL) is neither unseated nor at this table: not offered.
    Statement guests(m_db, u"SELECT ID, NAME, FLAG, RELATION, COME, DESK FROM GUEST "
                           u"WHERE DESK = ? OR DESK = 0 OR DESK NOT IN "
                           u"(SELECT ID FROM DESK WHERE ID <> 0) "
                           u"ORDER BY NAME COLLATE PINYIN, ID"_s);
    guests.bind(m_desk).exec();
    QList<Row> rows;
    while (guests.next()) {
        Row row;
        row.guest.id = guests.integer(0);
        row.guest.name = guests.text(1);
        row.guest.side = GuestSide(guests.integer(2));
        row.guest.relation = GuestRelation(guests.integer(3));
        row.guest.come = Attendance(guests.integer(4));
        row.guest.desk = guests.integer(5);
        // A guest starts marked only when already at this table; with table 0 nobody starts
        // marked, as the unseated share that value.
        row.wasSelected = row.selected = m_desk != 0 && row.guest.desk == m_desk;
        rows.append(row);
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void DeskGuestModel::setSelected(int row, bool selected)
{
    // Out-of-range rows and unchanged marks emit nothing.
    if (row < 0 || row >= m_rows.size() || m_rows[row].selected == selected)
        return;
    m_rows[row].selected = selected;
    const QModelIndex cell = index(row, Select);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

bool DeskGuestModel::isSelected(int row) const
{
    return m_rows.at(row).selected;
}

bool DeskGuestModel::hasChanges() const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& row) { return row.selected != row.wasSelected; });
}

void DeskGuestModel::save(const QHash<qint64, bool>& locked)
{
    QList<GuestSeat> seats;
    for (const Row& row : std::as_const(m_rows)) {
        // The lock goes out for every row, changed or not; desk stays nullopt for unchanged rows.
        // For example a guest marked since loading, with locked true, gives {id, nullopt, true}.
        GuestSeat seat{row.guest.id, std::nullopt, row.selected && locked.value(row.guest.id)};
        if (row.selected != row.wasSelected)
            seat.desk = row.selected ? m_desk : 0;
        seats.append(seat);
    }
    SeatingStore(m_db).writeSeats(seats);
    // Marks become the new baseline only after writeSeats returns; a raised SqlError skips this,
    // so they stay held.
    for (Row& row : m_rows)
        row.wasSelected = row.selected;
}

QStringList DeskGuestModel::selectedNames() const
{
    QStringList names;
    for (const Row& row : m_rows) {
        if (row.selected)
            names << row.guest.name;
    }
    return names;
}

int DeskGuestModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DeskGuestModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeskGuestModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row& row = m_rows.at(index.row());
    // The check box column carries only a check state, no text.
    if (index.column() == Select)
        return role == Qt::CheckStateRole ? QVariant(row.selected ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return row.guest.name;
    case Side:
        return GuestCodes::SideText(int(row.guest.side));
    case Relation:
        return GuestCodes::RelationText(int(row.guest.relation));
    case Come:
        return GuestCodes::AttendanceText(int(row.guest.come));
    default:
        return {};
    }
}

bool DeskGuestModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != Select || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked clears the mark.
    setSelected(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DeskGuestModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == Select)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant DeskGuestModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum.
    static const QStringList captions = {u"选择"_s, u"嘉宾姓名"_s, u"所属"_s, u"关系"_s,
                                         u"是否参加"_s};
    // An empty QVariant for a section past the list.
    return captions.value(section);
}

void DeskGuestFilter::setColumnFilter(int column, const QString& text)
{
    // An empty text is stored too; filterAcceptsRow skips it.
    m_filters.insert(column, text);
    invalidateFilter();
}

QStringList DeskGuestFilter::valuesOf(int column) const
{
    QList<GuestCodes::Choice> choices;
    // Other columns have no choices, so they offer no values.
    if (column == DeskGuestModel::Side)
        choices = GuestCodes::Sides();
    else if (column == DeskGuestModel::Relation)
        choices = GuestCodes::Relations();
    else if (column == DeskGuestModel::Come)
        choices = GuestCodes::Attendances();
    QStringList present;
    // Reads the source rows, not the filtered ones, so a list keeps its values while other filters
    // narrow the rows.
    for (int row = 0; row < sourceModel()->rowCount(); ++row)
        present << sourceModel()->index(row, column).data().toString();
    QStringList values;
    for (const GuestCodes::Choice& choice : std::as_const(choices)) {
        // In GuestCodes order; a text that is not one of the choices is not offered.
        if (present.contains(choice.text))
            values << choice.text;
    }
    return values;
}

bool DeskGuestFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        // Exact match of display texts; every non-empty filter must hold.
        if (sourceModel()->index(sourceRow, it.key(), sourceParent).data().toString() != it.value())
            return false;
    }
    return true;
}
