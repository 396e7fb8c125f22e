#include "SyncMergeRules.h"

#include "SyncMergeCells.h"

using namespace Qt::StringLiterals;

namespace SyncMerge {

void DropOrphanRules(Document& merged)
{
    const auto guests = merged.tables.find(u"guest"_s);
    const auto rules = merged.tables.find(u"guest_rule"_s);
    if (guests == merged.tables.end() || rules == merged.tables.end())
        return;
    const SyncTables::Section& section = Cells::sectionNamed(u"guest_rule"_s);
    const int guest = Cells::columnIndex(section, u"GUEST_ID"_s);
    const int other = Cells::columnIndex(section, u"OTHER_ID"_s);
    std::erase_if(rules->second, [&](const auto& entry) {
        return !guests->second.contains(Cells::numberOf(entry.second.at(guest))) ||
               !guests->second.contains(Cells::numberOf(entry.second.at(other)));
    });
}

} // namespace SyncMerge
