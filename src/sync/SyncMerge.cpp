#include "sync/SyncMerge.h"

#include "protocol/SyncTables.h"
#include "store/PersonNames.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMergeCells.h"
#include "sync/SyncMergeRules.h"
#include "sync/SyncValues.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace SyncMerge {

namespace {

using namespace Cells;
using SyncTables::Section;

// A column reference from one carried table to another table's ID.
struct Reference
{
    QString section; // the referring table
    QString column;
    QString target; // the table referred to
};

const std::vector<Reference>& references()
{
    static const std::vector<Reference> all = {
        {u"task"_s, u"DEFINE_ID"_s, u"define"_s},
        {u"dispatch"_s, u"TASK_ID"_s, u"task"_s},
        {u"dispatch"_s, u"PERSON_ID"_s, u"person"_s},
        {u"guest"_s, u"DESK"_s, u"desk"_s},
        // Budget rules and payments belong to their task.
        {u"budget_rule"_s, u"TASK_ID"_s, u"task"_s},
        {u"payment"_s, u"TASK_ID"_s, u"task"_s},
        // Seating rules belong to both their guests.
        {u"guest_rule"_s, u"GUEST_ID"_s, u"guest"_s},
        {u"guest_rule"_s, u"OTHER_ID"_s, u"guest"_s},
        // Sign-ins belong to their party, envelope entries to their ledger row and party.
        {u"signin"_s, u"GUEST_ID"_s, u"guest"_s},
        {u"cash_log"_s, u"CASH_ID"_s, u"cash"_s},
        {u"cash_log"_s, u"GUEST_ID"_s, u"guest"_s},
    };
    return all;
}

// Tables referred to come before the tables that refer to them, so a renumbered id has been
// carried into the referring rows before their own collisions are looked for.
// clang-format off
const QStringList kRenumberOrder = {u"define"_s,   u"task"_s,  u"person"_s, u"desk"_s,
                                    u"dispatch"_s, u"guest"_s, u"cash"_s,
                                    u"budget_rule"_s, u"payment"_s};
// clang-format on
// Seating rules, sign-ins and envelope entries follow their guests and gifts.
const QStringList kRenumberedLater = {u"guest_rule"_s, u"signin"_s, u"cash_log"_s};

// ---- comparing ----

// Columns that are not compared: TASK.PERSONS is rebuilt from DISPATCH, GO_IMAGE is derived
// from DEFINE_ID when the merged rows are read in.
std::vector<bool> comparedColumns(const Section& section)
{
    std::vector<bool> compared(section.columns.size(), true);
    for (size_t i = 0; i < section.columns.size(); ++i) {
        const auto& column = section.columns[i];
        if (column.kind == SyncTables::ReadKind::Derived ||
            (section.name == u"task"_s && column.name == u"PERSONS"_s))
            compared[i] = false;
    }
    return compared;
}

bool sameRow(const QStringList* a, const QStringList* b, const std::vector<bool>& compared)
{
    if (!a || !b)
        return a == b;
    for (qsizetype i = 0; i < a->size(); ++i) {
        if (compared[size_t(i)] && a->at(i) != b->at(i))
            return false;
    }
    return true;
}

const QStringList* find(const Rows& rows, qint64 id)
{
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
}

// Rows added on both sides under one ID that are still the same row: the head table (DESK 0)
// and a catalogue row of the same name (TASK rows find their catalogue row by its name).
// Without a base, every row with a NAME is the same entry when the NAME is.
bool sameEntry(const Section& section, qint64 id, const QStringList& a, const QStringList& b,
               bool baseKept)
{
    if (section.name == u"desk"_s && id == 0)
        return true;
    if (section.name == u"define"_s || !baseKept) {
        const int name = columnIndex(section, u"NAME"_s);
        return name >= 0 && a.at(name) == b.at(name);
    }
    return false;
}

// ---- renumbering ----

qint64 highestId(const Rows* rows)
{
    return rows && !rows->empty() ? rows->rbegin()->first : 0;
}

void followRenumbering(Document& local, const QString& target,
                       const std::map<qint64, qint64>& moved)
{
    for (const Reference& reference : references()) {
        if (reference.target != target)
            continue;
        const auto table = local.tables.find(reference.section);
        if (table == local.tables.end())
            continue;
        const int column = columnIndex(sectionNamed(reference.section), reference.column);
        for (auto& [id, cells] : table->second) {
            const auto to = moved.find(numberOf(cells.at(column)));
            if (to != moved.end())
                cells[column] = numberCell(to->second);
        }
    }
}

// Gives the local rows that collide with a different row the portal added under the same ID a
// fresh id, and carries the new ids into the local rows that refer to them.
int renumberCollisions(const Document& base, Document& local, const Document& portal, bool baseKept)
{
    static const Rows kNone;
    int renumbered = 0;
    for (const QString& name : kRenumberOrder + kRenumberedLater) {
        const auto localTable = local.tables.find(name);
        const auto portalTable = portal.tables.find(name);
        if (localTable == local.tables.end() || portalTable == portal.tables.end())
            continue;
        const auto baseTable = base.tables.find(name);
        const Rows& baseRows = baseTable == base.tables.end() ? kNone : baseTable->second;
        const Section& section = sectionNamed(name);
        const auto compared = comparedColumns(section);
        Rows& localRows = localTable->second;
        const Rows& portalRows = portalTable->second;

        std::vector<qint64> colliding;
        for (const auto& [id, cells] : localRows) {
            const QStringList* theirs = find(portalRows, id);
            if (theirs && !baseRows.contains(id) && !sameRow(&cells, theirs, compared) &&
                !sameEntry(section, id, cells, *theirs, baseKept))
                colliding.push_back(id);
        }
        if (colliding.empty())
            continue;
        qint64 next =
            std::max({highestId(&baseRows), highestId(&localRows), highestId(&portalRows)});
        std::map<qint64, qint64> moved;
        for (qint64 id : colliding) {
            QStringList cells = std::move(localRows[id]);
            localRows.erase(id);
            cells[0] = numberCell(++next);
            localRows.emplace(next, std::move(cells));
            moved.emplace(id, next);
        }
        renumbered += int(moved.size());
        followRenumbering(local, name, moved);
    }
    return renumbered;
}

// ---- merging ----

// Both sides changed the row: the later OPER_DATE wins where the table has one, else local.
const QStringList& laterChange(const Section& section, const QStringList& local,
                               const QStringList& portal)
{
    if (columnIndex(section, u"OPER_DATE"_s) < 0)
        return local;
    // "yyyy-MM-dd[ hh:mm:ss]" orders as text; an empty date is the earliest.
    const QString localDate = decodedCell(section, local, u"OPER_DATE"_s);
    const QString portalDate = decodedCell(section, portal, u"OPER_DATE"_s);
    return portalDate > localDate ? portal : local;
}

// An empty cell, or one that holds zero: what a column holds before anyone typed into it.
bool isBlank(const QString& cell)
{
    if (cell.isEmpty())
        return true;
    const QString value = SyncValues::Decode(cell).trimmed();
    bool number = false;
    return value.isEmpty() || (value.toDouble(&number) == 0 && number);
}

// A row that differs between the sides when no base tells which side changed it: the usual
// rule picks the winner, whose blank cells take the other side's values. A conflict only where
// both sides hold different values.
QStringList joinedRow(const Section& section, const std::vector<bool>& compared,
                      const QStringList& local, const QStringList& portal, bool& conflict)
{
    const QStringList& winner = laterChange(section, local, portal);
    const QStringList& other = &winner == &local ? portal : local;
    QStringList joined = winner;
    conflict = false;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        if (!compared[size_t(i)] || joined.at(i) == other.at(i) || isBlank(other.at(i)))
            continue;
        if (isBlank(joined.at(i)))
            joined[i] = other.at(i);
        else
            conflict = true;
    }
    return joined;
}

Rows mergeRows(const Section& section, const Rows& base, const Rows& local, const Rows& portal,
               std::vector<Conflict>& conflicts, bool baseKept)
{
    const auto compared = comparedColumns(section);
    std::vector<qint64> ids;
    ids.reserve(local.size() + portal.size());
    for (const Rows* rows : {&base, &local, &portal}) {
        for (const auto& entry : *rows)
            ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    Rows merged;
    for (qint64 id : ids) {
        const QStringList* was = find(base, id);
        const QStringList* ours = find(local, id);
        const QStringList* theirs = find(portal, id);
        const QStringList* kept = nullptr;
        if (sameRow(ours, theirs, compared) || sameRow(theirs, was, compared))
            kept = ours; // the same change on both sides, or a change here only
        else if (sameRow(ours, was, compared))
            kept = theirs; // a change on the portal's side only
        else if (!baseKept && ours && theirs) {
            bool conflict = false;
            const auto row = merged.emplace_hint(
                merged.end(), id, joinedRow(section, compared, *ours, *theirs, conflict));
            if (conflict)
                conflicts.push_back(
                    {section.name, id, decodedCell(section, row->second, u"NAME"_s)});
            continue;
        } else {
            kept = !ours ? theirs : !theirs ? ours : &laterChange(section, *ours, *theirs);
            conflicts.push_back({section.name, id, decodedCell(section, *kept, u"NAME"_s)});
        }
        if (kept)
            merged.emplace_hint(merged.end(), id, *kept);
    }
    return merged;
}

Params mergeParams(const Params& base, const Params& local, const Params& portal,
                   std::vector<Conflict>& conflicts)
{
    std::set<QString> keys;
    for (const Params* params : {&base, &local, &portal}) {
        for (const auto& entry : *params)
            keys.insert(entry.first);
    }
    const auto valueOf = [](const Params& params, const QString& key) -> std::optional<QString> {
        const auto it = params.find(key);
        return it == params.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    Params merged;
    for (const QString& key : keys) {
        const auto was = valueOf(base, key);
        const auto ours = valueOf(local, key);
        const auto theirs = valueOf(portal, key);
        std::optional<QString> kept = ours;
        if (ours != theirs && theirs != was) {
            if (ours == was)
                kept = theirs;
            else {
                kept = ours ? ours : theirs; // a change beats a delete, else local
                conflicts.push_back({u"param"_s, 0, key});
            }
        }
        if (kept)
            merged.emplace(key, *kept);
    }
    return merged;
}

// ---- assignments ----

// Every task's PERSONS from the merged DISPATCH and PERSON rows: the names in preparer order
// (PERSON.ID), each preparer once.
void rebuildPersons(Document& merged)
{
    const auto tasks = merged.tables.find(u"task"_s);
    const auto persons = merged.tables.find(u"person"_s);
    const auto dispatch = merged.tables.find(u"dispatch"_s);
    if (tasks == merged.tables.end() || persons == merged.tables.end() ||
        dispatch == merged.tables.end())
        return;
    const Section& dispatchSection = sectionNamed(u"dispatch"_s);
    const int taskColumn = columnIndex(dispatchSection, u"TASK_ID"_s);
    const int personColumn = columnIndex(dispatchSection, u"PERSON_ID"_s);
    std::map<qint64, std::set<qint64>> preparers;
    for (const auto& [id, cells] : dispatch->second)
        preparers[numberOf(cells.at(taskColumn))].insert(numberOf(cells.at(personColumn)));

    const Section& personSection = sectionNamed(u"person"_s);
    std::map<qint64, QString> names;
    const int personsColumn = columnIndex(sectionNamed(u"task"_s), u"PERSONS"_s);
    for (auto& [id, cells] : tasks->second) {
        QStringList taskNames;
        const auto assigned = preparers.find(id);
        if (assigned != preparers.end()) {
            for (qint64 person : assigned->second) {
                auto name = names.find(person);
                if (name == names.end())
                    name = names
                               .emplace(person, decodedCell(personSection,
                                                            persons->second.at(person), u"NAME"_s))
                               .first;
                taskNames << name->second;
            }
        }
        const QString text = encoded(JoinPersonNames(taskNames));
        if (cells.at(personsColumn) != text)
            cells[personsColumn] = text;
    }
}

QString caption(const QString& section)
{
    // clang-format off
    static const std::map<QString, QString> captions = {
        {u"task"_s, u"任务"_s},         {u"define"_s, u"任务目录"_s}, {u"desk"_s, u"餐桌"_s},
        {u"dispatch"_s, u"任务分派"_s}, {u"guest"_s, u"宾客"_s},      {u"person"_s, u"筹备人"_s},
        {u"cash"_s, u"礼金"_s},         {u"param"_s, u"设置"_s},
        {u"budget_rule"_s, u"预算规则"_s}, {u"payment"_s, u"付款"_s},
        {u"guest_rule"_s, u"座位规则"_s}, {u"invitation"_s, u"电子请柬"_s},
        {u"signin"_s, u"签到"_s}, {u"cash_log"_s, u"红包记录"_s},
    };
    // clang-format on
    const auto it = captions.find(section);
    return it == captions.end() ? section : it->second;
}

} // namespace

namespace {

Result mergeDocuments(const Document& base, const Document& local, const Document& portal,
                      bool baseKept)
{
    Result result;
    Document ours = local;
    result.renumbered = renumberCollisions(base, ours, portal, baseKept);

    static const Rows kNone;
    for (const Section& section : SyncTables::Sections()) {
        const auto mine = ours.tables.find(section.name);
        const auto theirs = portal.tables.find(section.name);
        if (mine == ours.tables.end() && theirs == portal.tables.end())
            continue;
        if (theirs == portal.tables.end()) {
            result.merged.tables.emplace(section.name, mine->second);
            continue;
        }
        if (mine == ours.tables.end()) {
            result.merged.tables.emplace(section.name, theirs->second);
            continue;
        }
        const auto was = base.tables.find(section.name);
        result.merged.tables.emplace(
            section.name, mergeRows(section, was == base.tables.end() ? kNone : was->second,
                                    mine->second, theirs->second, result.conflicts, baseKept));
    }
    if (local.params && portal.params)
        result.merged.params = mergeParams(base.params.value_or(Params()), *local.params,
                                           *portal.params, result.conflicts);
    else
        result.merged.params = local.params ? local.params : portal.params;

    DropOrphanRows(result.merged);
    rebuildPersons(result.merged);
    return result;
}

} // namespace

Result Merge(const Document& base, const Document& local, const Document& portal)
{
    return mergeDocuments(base, local, portal, true);
}

Result MergeWithoutBase(const Document& local, const Document& portal)
{
    return mergeDocuments(Document(), local, portal, false);
}

QString ConflictName(const Conflict& conflict)
{
    if (conflict.name.isEmpty())
        return caption(conflict.section) + u" "_s + QString::number(conflict.id);
    return caption(conflict.section) + u"“"_s + conflict.name + u"”"_s;
}

QString MergeNoticeText(const QStringList& names)
{
    // One line of the status line: whole names while they fit, then how many there are.
    constexpr qsizetype kMostCharacters = 64;
    const QString lead = u"已合并另一台电脑上的修改；两边都改过的记录："_s;
    QStringList shown;
    for (const QString& name : names) {
        const QString next = (shown + QStringList{name}).join(u"、"_s);
        if (!shown.isEmpty() && lead.size() + next.size() + 6 > kMostCharacters)
            break;
        shown << name;
    }
    QString text = lead + shown.join(u"、"_s);
    if (text.size() > kMostCharacters)
        text = text.left(kMostCharacters - 1) + u"…"_s;
    if (shown.size() < names.size())
        text += u" 等%1项"_s.arg(names.size());
    return text;
}

} // namespace SyncMerge
