#include "sync/SyncMergeRules.h"

#include "sync/SyncMergeCells.h"

using namespace Qt::StringLiterals;

namespace SyncMerge {

namespace {

// A row of section belongs to the row of owner whose ID its column holds.
struct Ownership
{
    QString section;
    QString column;
    QString owner;
};

const std::vector<Ownership>& ownerships()
{
    static const std::vector<Ownership> all = {
        {u"dispatch"_s, u"TASK_ID"_s, u"task"_s},     {u"dispatch"_s, u"PERSON_ID"_s, u"person"_s},
        {u"budget_rule"_s, u"TASK_ID"_s, u"task"_s},  {u"payment"_s, u"TASK_ID"_s, u"task"_s},
        {u"guest_rule"_s, u"GUEST_ID"_s, u"guest"_s}, {u"guest_rule"_s, u"OTHER_ID"_s, u"guest"_s},
        {u"signin"_s, u"GUEST_ID"_s, u"guest"_s},     {u"cash_log"_s, u"CASH_ID"_s, u"cash"_s},
    };
    return all;
}

} // namespace

void DropOrphanRows(Document& merged)
{
    for (const Ownership& ownership : ownerships()) {
        const auto owners = merged.tables.find(ownership.owner);
        const auto rows = merged.tables.find(ownership.section);
        // A section a document does not carry says nothing of its rows.
        if (owners == merged.tables.end() || rows == merged.tables.end())
            continue;
        const int column =
            Cells::columnIndex(Cells::sectionNamed(ownership.section), ownership.column);
        std::erase_if(rows->second, [&](const auto& entry) {
            return !owners->second.contains(Cells::numberOf(entry.second.at(column)));
        });
    }
}

} // namespace SyncMerge
