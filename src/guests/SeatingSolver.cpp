/*
 * Chooses a table for each guest. ImproveSeating runs Search once from the default waiting order
 * and fifteen more times from seeded shuffles, scores each result with ScorePlan, keeps the
 * highest total, and lists the guests whose table changes. Search first groups guests into blocks.
 * A host and the companions PartyHosts ties to him form one block. Guests who cannot come, and
 * guests locked at another table, become fixed single blocks. 必须同桌 rules merge blocks, and the
 * other rules become links. Blocks are then seated greedily and improved by move, swap and eject
 * passes. Each step is priced by delta before put updates the shared m_desk, m_used and
 * m_groupCount. Table index 0 means no table everywhere.
 */
#include "guests/SeatingSolver.h"

#include "guests/GuestStore.h"
#include "guests/SeatingAffinity.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using namespace SeatingRules;

namespace {

// Rounds of moves and swaps before the search stops even while it still gains.
constexpr int kMostRounds = 60;
// Searches from other orders of the waiting guests besides the first: local moves and swaps
// stop at the first plan no single step improves, and another order often finds a better one.
constexpr quint32 kOtherOrders = 15;

// A block: parties that must share a table, seated as one.
struct Block
{
    std::vector<qint64> guests;
    // The sum of seats() over the block's guests. This is what fits compares with a table's room.
    int seats = 0;
    bool fixed = false; // locked, or cannot come: the block stays at fixedDesk
    int fixedDesk = 0;
    // Filled only for party blocks, and summed when blocks merge. Blocks made by addFixed have no
    // keys, so they count toward no group's table mates.
    std::vector<std::pair<int, int>> keys; // (group index, parties of that group)
    // The number of must links to other blocks. It only orders the waiting blocks in placeStart.
    int mustRules = 0;
    qint64 firstId = 0;
};

struct Link
{
    // Each rule is stored on both of its blocks, so each block sees the other's table when it
    // moves.
    int other; // block
    int kind;
};

// Local search over blocks. m_desk holds each block's table index; m_used and m_groupCount must
// always match m_desk, and only put keeps them in step.
class Search
{
public:
    // order 0 places the waiting guests largest party first, those with must rules next; any
    // other order breaks the ties among them its own way, the same way every time.
    Search(const SeatingPlan& plan, quint32 order = 0) : m_plan(plan), m_order(order) { build(); }

    // Stops when a whole round changes nothing, or after kMostRounds rounds. The result maps every
    // guest of every block to a table id, with 0 for no table.
    QHash<qint64, qint64> run()
    {
        placeStart();
        for (int round = 0; round < kMostRounds; ++round) {
            const bool moved = movePass();
            const bool swapped = swapPass();
            const bool ejected = ejectPass();
            if (!moved && !swapped && !ejected)
                break;
        }
        QHash<qint64, qint64> desks;
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            for (qint64 guest : m_blocks[b].guests)
                desks.insert(guest, m_tableIds[size_t(m_desk[b])]);
        }
        return desks;
    }

private:
    // ---- building

    int tableIndex(qint64 desk) const { return m_indexOfTable.value(desk, 0); }

    void build()
    {
        m_tableIds.push_back(0); // index 0: no table
        m_size.push_back(0);
        // Sorting by id makes table indices independent of the input order. Id 0 and repeated ids
        // are skipped, and m_names is one index behind the others because index 0 has no name.
        std::vector<PlanTable> tables(m_plan.tables.begin(), m_plan.tables.end());
        std::sort(tables.begin(), tables.end(), [](auto& a, auto& b) { return a.id < b.id; });
        for (const PlanTable& table : tables) {
            if (table.id == 0 || m_indexOfTable.contains(table.id))
                continue;
            m_indexOfTable.insert(table.id, int(m_tableIds.size()));
            m_tableIds.push_back(table.id);
            m_size.push_back(TableSize(m_plan, table));
            m_names.push_back(table.name);
        }
        m_used.assign(m_tableIds.size(), 0);
        buildBlocks();
    }

    // Creates a group for each (side, relation) the first time it is met, together with its
    // affinity row. Column 0, no table, stays 0, so sitting nowhere gains no affinity.
    int groupOf(const Guest& host)
    {
        const std::pair<int, int> key{int(host.side), int(host.relation)};
        const auto found = m_groupIndex.find(key);
        if (found != m_groupIndex.end())
            return found->second;
        const int index = int(m_groupIndex.size());
        m_groupIndex.emplace(key, index);
        std::vector<int> affinity(m_tableIds.size(), 0);
        for (size_t t = 1; t < m_tableIds.size(); ++t)
            affinity[t] = TableAffinity(m_names[t - 1], host.side, host.relation);
        m_affinity.push_back(std::move(affinity));
        return index;
    }

    void buildBlocks()
    {
        std::vector<Guest> guests(m_plan.guests.begin(), m_plan.guests.end());
        std::sort(guests.begin(), guests.end(), [](auto& a, auto& b) { return a.id < b.id; });
        const QHash<qint64, qint64> hosts = PartyHosts(m_plan.guests);
        QHash<qint64, const Guest*>& byId = m_guestById;
        // m_guestById points into m_plan.guests, and m_plan is a reference, so the plan must
        // outlive the Search.
        for (const Guest& guest : m_plan.guests)
            byId.insert(guest.id, &guest);

        // Parties in host order; who cannot come, and locked guests away from their party's
        // table, stay where they are.
        std::map<qint64, std::vector<const Guest*>> parties;
        // parties holds pointers into the local sorted copy, so it is used only inside this
        // function. Members of each party are met in id order.
        for (const Guest& guest : guests) {
            const int desk = tableIndex(guest.desk);
            if (!guest.maySit()) {
                addFixed(guest, desk);
                continue;
            }
            // A companion lands in his host's entry. std::map keeps the parties in host-id order,
            // so block indices do not depend on hashing.
            parties[hosts.value(guest.id, guest.id)].push_back(&guest);
        }
        for (auto& [host, members] : parties) {
            Block block;
            block.firstId = host;
            for (const Guest* member : members) {
                // The first locked member by id who sits at a real table pins the whole party to
                // that table.
                if (member->locked && tableIndex(member->desk) != 0 && !block.fixed) {
                    block.fixed = true;
                    block.fixedDesk = tableIndex(member->desk);
                }
            }
            std::vector<std::pair<const Guest*, int>> lockedElsewhere;
            for (const Guest* member : members) {
                const int desk = tableIndex(member->desk);
                const int seats = member->seats();
                // A member locked at a different table leaves the party. He is added as a fixed
                // block after it, so the party is not pulled in two directions.
                if (member->locked && desk != 0 && desk != block.fixedDesk) {
                    lockedElsewhere.push_back({member, desk});
                    continue;
                }
                block.guests.push_back(member->id);
                block.seats += seats;
                m_blockOfGuest.insert(member->id, int(m_blocks.size()));
            }
            // The party's group comes from its host's side and relation. The first member stands
            // in only if the host has no record.
            const Guest& head = *byId.value(host, members.front());
            // A movable party larger than every table is split into single guests. A fixed party
            // stays whole, even when it is larger than every table.
            if (block.seats > largestTable() && !block.fixed)
                addEachAlone(block, groupOf(head));
            else if (!block.guests.empty()) {
                block.keys.push_back({groupOf(head), 1});
                m_blocks.push_back(std::move(block));
            }
            for (const auto& [member, desk] : lockedElsewhere)
                addFixed(*member, desk);
        }
        // Merging comes before linking, so a rule between two merged parties falls inside one
        // block and is dropped as a link.
        joinMustTogether();
        linkRules();
    }

    // A party larger than every table: each member is seated on his own, as near as the group
    // brings them.
    void addEachAlone(const Block& party, int group)
    {
        // Each member keeps the party's group, so the group count and table affinity still draw
        // them toward the same tables.
        for (qint64 id : party.guests) {
            const Guest& member = *m_guestById.value(id);
            Block block;
            block.firstId = id;
            block.guests.push_back(id);
            block.seats = member.seats();
            block.keys.push_back({group, 1});
            m_blockOfGuest.insert(id, int(m_blocks.size()));
            m_blocks.push_back(std::move(block));
        }
    }

    // A guest who stays where he is, as a block of his own.
    void addFixed(const Guest& guest, int desk)
    {
        Block block;
        block.firstId = guest.id;
        block.guests.push_back(guest.id);
        block.seats = guest.seats();
        block.fixed = true;
        block.fixedDesk = desk;
        m_blockOfGuest.insert(guest.id, int(m_blocks.size()));
        m_blocks.push_back(std::move(block));
    }

    int largestTable() const
    {
        // Index 0 is skipped because it is the no-table slot. With no tables at all this is 0, so
        // every movable party is split.
        return m_size.size() > 1 ? *std::max_element(m_size.begin() + 1, m_size.end()) : 0;
    }

    // Parties bound by 必须同桌 become one block, as long as the block still fits the largest
    // table and holds locked guests of one table only.
    void joinMustTogether()
    {
        // Union-find over block indices. The loop in find shortens the path to the root as it
        // walks.
        std::vector<int> root(m_blocks.size());
        std::iota(root.begin(), root.end(), 0);
        const auto find = [&](int b) {
            while (root[size_t(b)] != b)
                b = root[size_t(b)] = root[size_t(root[size_t(b)])];
            return b;
        };
        // These arrays hold the running totals of each root, so later rules see the merged seats
        // and pin before the blocks are rebuilt.
        std::vector<int> seats(m_blocks.size());
        std::vector<bool> fixed(m_blocks.size());
        std::vector<int> fixedDesk(m_blocks.size());
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            seats[b] = m_blocks[b].seats;
            fixed[b] = m_blocks[b].fixed;
            fixedDesk[b] = m_blocks[b].fixedDesk;
        }
        // Rules are taken in id order, so an earlier merge can use up the room a later rule
        // needed. Example: with a largest table of 10, a 6-seat block first joins a 3-seat one,
        // and a later 2-seat partner is then refused because 9 + 2 > 10.
        for (const Rule& rule : sortedRules()) {
            if (rule.kind != MustTogether || !m_blockOfGuest.contains(rule.guest) ||
                !m_blockOfGuest.contains(rule.other))
                continue;
            const int a = find(m_blockOfGuest.value(rule.guest));
            const int b = find(m_blockOfGuest.value(rule.other));
            if (a == b || seats[size_t(a)] + seats[size_t(b)] > largestTable())
                continue;
            if (fixed[size_t(a)] && fixed[size_t(b)] &&
                fixedDesk[size_t(a)] != fixedDesk[size_t(b)])
                continue;
            // A guest who cannot come never joins a block: he is nobody's table mate.
            if ((fixed[size_t(a)] && fixedDesk[size_t(a)] == 0) ||
                (fixed[size_t(b)] && fixedDesk[size_t(b)] == 0))
                continue;
            // The lower index becomes the root. So each root is the lowest index in its set, and
            // the rebuild below meets it first and takes its firstId.
            const int low = std::min(a, b);
            const int high = std::max(a, b);
            root[size_t(high)] = low;
            seats[size_t(low)] += seats[size_t(high)];
            if (fixed[size_t(high)]) {
                fixed[size_t(low)] = true;
                fixedDesk[size_t(low)] = fixedDesk[size_t(high)];
            }
        }
        std::vector<Block> joined;
        std::vector<int> newIndex(m_blocks.size(), -1);
        // The merged blocks keep the order of their roots, so the indices stay deterministic.
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const int r = find(int(b));
            if (newIndex[size_t(r)] < 0) {
                newIndex[size_t(r)] = int(joined.size());
                joined.push_back({});
                joined.back().firstId = m_blocks[size_t(r)].firstId;
            }
            Block& into = joined[size_t(newIndex[size_t(r)])];
            const Block& from = m_blocks[b];
            into.guests.insert(into.guests.end(), from.guests.begin(), from.guests.end());
            into.seats += from.seats;
            if (from.fixed) {
                into.fixed = true;
                into.fixedDesk = from.fixedDesk;
            }
            // Group counts of the same group add up, so a merged block of two parties of one group
            // carries a count of 2.
            for (const auto& [group, count] : from.keys) {
                auto same = std::find_if(into.keys.begin(), into.keys.end(),
                                         [&](auto& k) { return k.first == group; });
                if (same == into.keys.end())
                    into.keys.push_back({group, count});
                else
                    same->second += count;
            }
        }
        m_blocks = std::move(joined);
        // m_blockOfGuest still points at the old indices, so every guest is remapped to his merged
        // block.
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            for (qint64 guest : m_blocks[b].guests)
                m_blockOfGuest.insert(guest, int(b));
        }
    }

    std::vector<Rule> sortedRules() const
    {
        std::vector<Rule> rules(m_plan.rules.begin(), m_plan.rules.end());
        std::sort(rules.begin(), rules.end(), [](auto& a, auto& b) { return a.id < b.id; });
        return rules;
    }

    void linkRules()
    {
        // Only rules whose two guests are both in blocks are linked, which takes in every guest of
        // the plan that a rule names.
        m_links.assign(m_blocks.size(), {});
        for (const Rule& rule : sortedRules()) {
            if (!IsKind(rule.kind) || !m_blockOfGuest.contains(rule.guest) ||
                !m_blockOfGuest.contains(rule.other))
                continue;
            const int a = m_blockOfGuest.value(rule.guest);
            const int b = m_blockOfGuest.value(rule.other);
            if (a == b)
                continue; // the same block: kept or broken whatever the table
            m_links[size_t(a)].push_back({b, rule.kind});
            m_links[size_t(b)].push_back({a, rule.kind});
            if (IsMust(rule.kind)) {
                ++m_blocks[size_t(a)].mustRules;
                ++m_blocks[size_t(b)].mustRules;
            }
        }
    }

    // ---- scoring

    qint64 delta(size_t b, int from, int to) const
    {
        // The change in score if block b moves from table from to table to while every other block
        // stays where it is. b must be at from now, because the group term subtracts b's own count
        // from m_groupCount[from]. Example: a 2-seat block of count 1 moves from no table to a
        // table with 3 parties of its group. The gain is 2000 + 3, plus the table's affinity, plus
        // any rule changes.
        const Block& block = m_blocks[b];
        qint64 gain = kSeatWeight * block.seats * ((to != 0) - (from != 0));
        for (const Link& link : m_links[b]) {
            const int there = m_desk[size_t(link.other)];
            // A block at no table counts as sitting with nobody, so a together rule is broken
            // there and an apart rule is kept.
            const bool before = IsKept(link.kind, from != 0 && there == from);
            const bool after = IsKept(link.kind, to != 0 && there == to);
            if (before != after)
                gain += after ? Weight(link.kind) : -Weight(link.kind);
        }
        for (const auto& [group, count] : block.keys) {
            // Leaving loses the pairs with the group's other parties still at from, and the
            // affinity of that table.
            if (from != 0)
                gain -=
                    kGroupPairWeight * count * (m_groupCount[size_t(from)][size_t(group)] - count) +
                    count * m_affinity[size_t(group)][size_t(from)];
            if (to != 0)
                gain += kGroupPairWeight * count * m_groupCount[size_t(to)][size_t(group)] +
                        count * m_affinity[size_t(group)][size_t(to)];
        }
        return gain;
    }

    // put does not check room. Callers check fits first, or undo the move in trySwap and tryEject.
    void put(size_t b, int to)
    {
        const Block& block = m_blocks[b];
        const int from = m_desk[b];
        if (from != 0) {
            m_used[size_t(from)] -= block.seats;
            for (const auto& [group, count] : block.keys)
                m_groupCount[size_t(from)][size_t(group)] -= count;
        }
        m_desk[b] = to;
        if (to != 0) {
            m_used[size_t(to)] += block.seats;
            for (const auto& [group, count] : block.keys)
                m_groupCount[size_t(to)][size_t(group)] += count;
        }
    }

    bool fits(size_t b, int to) const
    {
        // No table always fits. That is what lets a block be taken off its table.
        return to == 0 || m_used[size_t(to)] + m_blocks[b].seats <= m_size[size_t(to)];
    }

    // ---- searching

    // The table a block sits at now: where most of its seats are.
    int currentDesk(const Block& block) const
    {
        std::map<int, int> seatsAt;
        for (qint64 id : block.guests)
            ++seatsAt[tableIndex(m_guestDesk.value(id))];
        int best = 0;
        int most = 0;
        for (const auto& [desk, count] : seatsAt) {
            if (desk != 0 && count > most) {
                best = desk;
                most = count;
            }
        }
        return best;
    }

    void placeStart()
    {
        for (const Guest& guest : m_plan.guests)
            m_guestDesk.insert(guest.id, guest.desk);
        m_desk.assign(m_blocks.size(), 0);
        m_groupCount.assign(m_tableIds.size(), std::vector<int>(m_groupIndex.size(), 0));
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            // Fixed blocks go down first, without a room check, so movable blocks see their seats
            // as taken.
            if (m_blocks[b].fixed && m_blocks[b].fixedDesk != 0)
                put(b, m_blocks[b].fixedDesk);
        }
        // A movable block keeps the table most of its members already have, as long as that table
        // still has room. Blocks are taken in block order, so an earlier block can take the room a
        // later one needed.
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const int desk = currentDesk(m_blocks[b]);
            if (!m_blocks[b].fixed && desk != 0 && fits(b, desk))
                put(b, desk);
        }
        // The rest, hardest to place first: the large ones, then those with must rules.
        std::vector<size_t> waiting;
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            if (m_desk[b] == 0 && !m_blocks[b].fixed)
                waiting.push_back(b);
        }
        // Order 0 keeps block order, so the stable sort alone decides. Any other order first
        // shuffles the blocks, and that breaks the ties among them.
        if (m_order != 0)
            shuffle(waiting, m_order);
        std::stable_sort(waiting.begin(), waiting.end(), [&](size_t a, size_t b) {
            if (m_blocks[a].seats != m_blocks[b].seats)
                return m_blocks[a].seats > m_blocks[b].seats;
            return m_blocks[a].mustRules > m_blocks[b].mustRules;
        });
        for (size_t b : waiting)
            moveToBest(b);
    }

    // Fisher-Yates on the raw output of a seeded mt19937, whose sequence the standard fixes, so
    // an order is the same with every compiler and library.
    static void shuffle(std::vector<size_t>& items, quint32 seed)
    {
        std::mt19937 random(seed);
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(random() % i)]);
    }

    // Every table, including table 0, is tried. A move happens only for a strictly positive gain,
    // and the first table with the highest gain wins. Leaving to table 0 costs kSeatWeight per
    // seat, so only rule weights can make that pay.
    bool moveToBest(size_t b)
    {
        const int from = m_desk[b];
        int best = from;
        qint64 bestGain = 0;
        for (int to = 0; to < int(m_tableIds.size()); ++to) {
            if (to == from || !fits(b, to))
                continue;
            const qint64 gain = delta(b, from, to);
            if (gain > bestGain) {
                bestGain = gain;
                best = to;
            }
        }
        if (best == from)
            return false;
        put(b, best);
        return true;
    }

    bool movePass()
    {
        bool moved = false;
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            if (!m_blocks[b].fixed && moveToBest(b))
                moved = true;
        }
        return moved;
    }

    bool swapPass()
    {
        bool swapped = false;
        for (size_t a = 0; a < m_blocks.size(); ++a) {
            if (m_blocks[a].fixed)
                continue;
            for (size_t b = a + 1; b < m_blocks.size(); ++b) {
                if (!m_blocks[b].fixed && trySwap(a, b))
                    swapped = true;
            }
        }
        return swapped;
    }

    // A waiting block takes the place of a seated one, which moves to another table.
    bool ejectPass()
    {
        bool ejected = false;
        for (size_t u = 0; u < m_blocks.size(); ++u) {
            if (m_blocks[u].fixed || m_desk[u] != 0)
                continue;
            for (size_t v = 0; v < m_blocks.size() && m_desk[u] == 0; ++v) {
                if (v != u && !m_blocks[v].fixed && m_desk[v] != 0 && tryEject(u, v))
                    ejected = true;
            }
        }
        return ejected;
    }

    // v gives up its table to u only if u fits there once v has left. v must then move to another
    // real table, never to table 0. The first table that fits is taken even at a loss, and a later
    // table replaces it only when it gains more. Each delta is taken just before its put, so it
    // sees the state it changes. The whole exchange is undone unless the net gain is positive.
    bool tryEject(size_t u, size_t v)
    {
        const int table = m_desk[v];
        if (m_used[size_t(table)] - m_blocks[v].seats + m_blocks[u].seats > m_size[size_t(table)])
            return false;
        const qint64 leave = delta(v, table, 0);
        put(v, 0);
        const qint64 take = delta(u, 0, table);
        put(u, table);
        int best = 0;
        qint64 bestGain = 0;
        for (int to = 1; to < int(m_tableIds.size()); ++to) {
            if (to == table || !fits(v, to))
                continue;
            const qint64 gain = delta(v, 0, to);
            if (best == 0 || gain > bestGain) {
                best = to;
                bestGain = gain;
            }
        }
        if (best != 0 && leave + take + bestGain > 0) {
            put(v, best);
            return true;
        }
        put(u, 0);
        put(v, table);
        return false;
    }

    // The room checks use each table's total after the exchange. a is put before b's delta, so any
    // link or group pairs between a and b are counted correctly. One side may be no table: then
    // the swap seats the waiting block and unseats the other.
    bool trySwap(size_t a, size_t b)
    {
        const int ta = m_desk[a];
        const int tb = m_desk[b];
        if (ta == tb)
            return false;
        const int sa = m_blocks[a].seats;
        const int sb = m_blocks[b].seats;
        if ((ta != 0 && m_used[size_t(ta)] - sa + sb > m_size[size_t(ta)]) ||
            (tb != 0 && m_used[size_t(tb)] - sb + sa > m_size[size_t(tb)]))
            return false;
        const qint64 first = delta(a, ta, tb);
        put(a, tb);
        const qint64 second = delta(b, tb, ta);
        if (first + second > 0) {
            put(b, ta);
            return true;
        }
        put(a, ta);
        return false;
    }

    const SeatingPlan& m_plan;
    quint32 m_order = 0;
    QHash<qint64, int> m_indexOfTable;
    std::vector<qint64> m_tableIds;
    std::vector<int> m_size;
    std::vector<QString> m_names;
    std::vector<int> m_used;
    std::map<std::pair<int, int>, int> m_groupIndex;
    std::vector<std::vector<int>> m_affinity;   // [group][table]
    std::vector<std::vector<int>> m_groupCount; // [table][group]
    std::vector<Block> m_blocks;
    std::vector<std::vector<Link>> m_links;
    std::vector<int> m_desk; // [block] table index
    QHash<qint64, int> m_blockOfGuest;
    QHash<qint64, qint64> m_guestDesk; // by guest id: the table id he sits at
    QHash<qint64, const Guest*> m_guestById;
};

} // namespace

int TableSize(const SeatingPlan& plan, const PlanTable& table)
{
    // A table's own seat count wins when positive. Otherwise the plan's capacity applies, with at
    // least 1 seat. Example: seats 0 and capacity 0 give 1.
    return table.seats > 0 ? table.seats : std::max(1, plan.capacity);
}

// Counts every guest, including those who cannot come. desks overrides each guest's own table, and
// unseated guests add up under key 0.
QHash<qint64, int> SeatsByTable(const SeatingPlan& plan, const QHash<qint64, qint64>& desks)
{
    QHash<qint64, int> taken;
    for (const Guest& guest : plan.guests)
        taken[desks.value(guest.id, guest.desk)] += guest.seats();
    return taken;
}

// Guests are visited in id order, and firstByName keeps the lowest id for each name, so when names
// repeat the host is the lowest-id guest of that name.
QHash<qint64, qint64> PartyHosts(const QList<Guest>& guests)
{
    std::vector<const Guest*> byId;
    for (const Guest& guest : guests)
        byId.push_back(&guest);
    std::sort(byId.begin(), byId.end(), [](auto* a, auto* b) { return a->id < b->id; });
    QHash<QString, const Guest*> firstByName;
    for (const Guest* guest : byId) {
        if (!firstByName.contains(guest->name))
            firstByName.insert(guest->name, guest);
    }
    QHash<qint64, qint64> hosts;
    for (const Guest* guest : byId) {
        qint64 host = guest->id;
        // The first companion suffix that matches decides, even when no host is found. A guest
        // whose name ends in two suffixes takes as host the guest named by the text before the
        // last one only.
        for (Companion companion : kCompanions) {
            const QString suffix = CompanionDefaultName(QString(), companion);
            if (!guest->name.endsWith(suffix) || guest->name.size() == suffix.size())
                continue;
            const Guest* found = firstByName.value(guest->name.chopped(suffix.size()));
            // A guest is never his own host through this path. A host who may not sit is ignored,
            // and the guest then heads his own party.
            if (found && found->id != guest->id && found->maySit())
                host = found->id;
            break;
        }
        hosts.insert(guest->id, host);
    }
    return hosts;
}

// Every guest gets a table: the one in desksGiven, else his own, and 0 when that id names no
// table.
PlanScore ScorePlan(const SeatingPlan& plan, const QHash<qint64, qint64>& desksGiven,
                    QList<Rule>* broken)
{
    QHash<qint64, const PlanTable*> tables;
    for (const PlanTable& table : plan.tables) {
        if (table.id != 0)
            tables.insert(table.id, &table);
    }
    QHash<qint64, qint64> desks;
    for (const Guest& guest : plan.guests) {
        const qint64 desk = desksGiven.value(guest.id, guest.desk);
        desks.insert(guest.id, tables.contains(desk) ? desk : 0);
    }
    PlanScore score;
    QSet<qint64> used;
    const QHash<qint64, qint64> hosts = PartyHosts(plan.guests);
    // Group pairs and table names count the heads of parties where they sit.
    std::map<std::pair<qint64, std::pair<GuestSide, GuestRelation>>, int> heads;
    for (const Guest& guest : plan.guests) {
        // Guests who cannot come add no seats, pairs or affinity. They can still keep or break
        // rules below.
        if (!guest.maySit())
            continue;
        const int seats = guest.seats();
        const qint64 desk = desks.value(guest.id);
        (desk != 0 ? score.seatedSeats : score.waitingSeats) += seats;
        if (desk != 0)
            used.insert(desk);
        if (desk != 0 && hosts.value(guest.id) == guest.id) {
            // Each new party head at a table pairs with the heads already there. Example: three
            // heads of one side and relation at one table give 0 + 1 + 2 = 3 pairs.
            score.groupPairs += heads[{desk, {guest.side, guest.relation}}]++;
            // desk is nonzero here only when tables holds it, so the lookup finds a table.
            score.total += TableAffinity(tables.value(desk)->name, guest.side, guest.relation);
        }
    }
    score.tablesUsed = int(used.size());
    score.total += kSeatWeight * score.seatedSeats + kGroupPairWeight * score.groupPairs;
    // A rule counts only when both of its guests are in the plan. broken collects every rule that
    // is not kept, so the caller can list them.
    for (const Rule& rule : plan.rules) {
        if (!desks.contains(rule.guest) || !desks.contains(rule.other) || !IsKind(rule.kind))
            continue;
        const qint64 a = desks.value(rule.guest);
        const qint64 b = desks.value(rule.other);
        if (IsKept(rule.kind, a != 0 && a == b)) {
            ++score.rulesKept;
            score.total += Weight(rule.kind);
            continue;
        }
        ++score.rulesBroken;
        score.mustBroken += IsMust(rule.kind);
        if (broken)
            *broken << rule;
    }
    return score;
}

ImprovedSeating ImproveSeating(const SeatingPlan& plan)
{
    ImprovedSeating result;
    // The best of the orders; a tie keeps the earlier, so the first order wins unless another
    // does better.
    result.desks = Search(plan).run();
    // A later order replaces the kept result only when its score is strictly higher.
    qint64 best = ScorePlan(plan, result.desks).total;
    for (quint32 order = 1; order <= kOtherOrders; ++order) {
        QHash<qint64, qint64> desks = Search(plan, order).run();
        const qint64 score = ScorePlan(plan, desks).total;
        if (score > best) {
            best = score;
            result.desks = std::move(desks);
        }
    }
    QList<Guest> byId = plan.guests;
    std::sort(byId.begin(), byId.end(), [](auto& a, auto& b) { return a.id < b.id; });
    QSet<qint64> tables;
    for (const PlanTable& table : plan.tables)
        tables.insert(table.id);
    for (const Guest& guest : byId) {
        // A table id that names no table counts as 0, so a guest with a dangling desk who stays
        // unseated is not reported as a change.
        const qint64 was = guest.desk != 0 && tables.contains(guest.desk) ? guest.desk : 0;
        const qint64 now = result.desks.value(guest.id, was);
        if (now != was)
            result.changes.append({guest.id, now});
    }
    std::sort(result.changes.begin(), result.changes.end(),
              [](auto& a, auto& b) { return a.guestId < b.guestId; });
    // An empty override scores the seating the guests have now, for comparison with the improved
    // score.
    result.before = ScorePlan(plan, {});
    result.score = ScorePlan(plan, result.desks, &result.broken);
    return result;
}

QString ScoreText(const PlanScore& score)
{
    QStringList parts;
    // Example: 3 rules kept and 1 broken give "规则做到 3/4 条". The part is left out when no rule was
    // scored.
    if (const int rules = score.rulesKept + score.rulesBroken; rules > 0)
        parts << u"规则做到 %1/%2 条"_s.arg(score.rulesKept).arg(rules);
    if (score.waitingSeats == 0)
        parts << u"%1 人全部入座"_s.arg(score.seatedSeats);
    else
        parts << u"%1 人入座，%2 人没有座位"_s.arg(score.seatedSeats).arg(score.waitingSeats);
    parts << u"用 %1 桌"_s.arg(score.tablesUsed);
    return parts.join(u"，"_s);
}

QString EmptyTablesText(const SeatingPlan& plan, const QHash<qint64, qint64>& desks)
{
    QSet<qint64> used;
    for (const Guest& guest : plan.guests) {
        const qint64 desk = desks.value(guest.id, guest.desk);
        if (guest.maySit() && desk != 0)
            used.insert(desk);
    }
    QStringList empty;
    for (const PlanTable& table : plan.tables) {
        if (!used.contains(table.id))
            empty << (table.name.isEmpty() ? u"%1 号桌"_s.arg(table.id) : table.name);
    }
    // Returns nothing when no table is empty, and nothing when no guest is seated at all. In the
    // second case every table would be listed.
    if (empty.isEmpty() || used.isEmpty())
        return QString();
    return empty.join(u"、"_s) + u"空着，可以不订"_s;
}
