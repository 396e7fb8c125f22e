// Automatic seating with rules: the time of a proposal at banquet size (1,000 guests in 300
// parties, 100 tables, 500 rules), and its quality against the optimum on generated plans small
// enough to solve exactly (30 guests, 5 tables of 6, 40 rules), found by branch and bound.
//
// Quality is measured on the part of the score a plan can win or lose once everyone is seated
// and the must rules are kept: the rather rules and the pairs of one group at one table. The
// generated plans hide a seating that keeps most rules and add some rules at random, so some cannot
// all be kept.
#include "guests/SeatingSolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using namespace SeatingRules;

namespace {

constexpr unsigned kSeed = 20261213;
constexpr int kInstances = 25;

int randomKind(std::mt19937& random, bool together)
{
    // Among rules of one kind of wish, one in three is a must.
    const bool must = std::uniform_int_distribution<int>(0, 2)(random) == 0;
    if (together)
        return must ? MustTogether : RatherTogether;
    return must ? MustApart : RatherApart;
}

// An unseated guest who comes.
Guest planGuest(qint64 id, const QString& name, int flag, int relation, int people)
{
    Guest guest;
    guest.id = id;
    guest.name = name;
    guest.side = GuestSide(flag);
    guest.relation = GuestRelation(relation);
    guest.come = Attendance::Coming;
    guest.people = people;
    return guest;
}

SeatingPlan banquet(unsigned seed)
{
    std::mt19937 random(seed);
    SeatingPlan plan;
    plan.capacity = 12;
    for (int id = 1; id <= 100; ++id)
        plan.tables.append({id, u"桌子%1"_s.arg(id), id % 10 == 0 ? 10 : 0});
    // 300 hosts; 200 bring two companions and one more person (人数 2), 100 bring one companion:
    // 800 rows, 1,000 people.
    qint64 id = 1;
    std::vector<qint64> everyone;
    for (int host = 0; host < 300; ++host) {
        const QString name = u"客人%1"_s.arg(host);
        const int flag = host % 3 == 0 ? 9 : host % 2 + 1;
        const int relation = QList<int>{1, 2, 3, 4, 5, 9}[host % 6];
        const bool large = host % 3 != 0;
        const qint64 hostId = id++;
        plan.guests.append(planGuest(hostId, name, flag, relation, large ? 2 : 1));
        everyone.push_back(hostId);
        plan.guests.append(planGuest(id, name + u"的爱人"_s, flag, relation, 0));
        everyone.push_back(id++);
        if (large) {
            plan.guests.append(planGuest(id, name + u"的小孩"_s, flag, relation, 0));
            everyone.push_back(id++);
        }
    }
    std::uniform_int_distribution<size_t> anyone(0, everyone.size() - 1);
    std::uniform_int_distribution<int> wish(0, 1);
    for (int rule = 1; rule <= 500; ++rule) {
        const qint64 a = everyone[anyone(random)];
        const qint64 b = everyone[anyone(random)];
        plan.rules.append({rule, a, b, randomKind(random, wish(random) == 0)});
    }
    return plan;
}

void BM_ProposalBanquet(benchmark::State& state)
{
    const SeatingPlan plan = banquet(kSeed);
    ImprovedSeating result;
    for (auto _ : state) {
        result = ImproveSeating(plan);
        benchmark::DoNotOptimize(result);
    }
    state.counters["waiting_seats"] = result.score.waitingSeats;
    state.counters["must_broken"] = result.score.mustBroken;
    state.counters["rules_broken"] = result.score.rulesBroken;
}
BENCHMARK(BM_ProposalBanquet)->Unit(benchmark::kMillisecond);

// ---- the exact solver

constexpr int kGuests = 30;
constexpr int kTables = 5;
constexpr int kSeats = 6;
constexpr int kRules = 40;

SeatingPlan smallPlan(std::mt19937& random)
{
    SeatingPlan plan;
    plan.capacity = kSeats;
    for (int id = 1; id <= kTables; ++id)
        plan.tables.append({id, u"桌%1"_s.arg(id), 0});
    // One group: every full plan has the same pairs, so rules decide.
    std::vector<int> hidden(kGuests);
    for (int i = 0; i < kGuests; ++i) {
        plan.guests.append(planGuest(i + 1, u"宾客%1"_s.arg(i + 1), 1, 5, 0));
        hidden[size_t(i)] = i / kSeats;
    }
    std::shuffle(hidden.begin(), hidden.end(), random);
    std::uniform_int_distribution<int> anyone(0, kGuests - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int rule = 1; rule <= kRules; ++rule) {
        int a = anyone(random);
        int b = anyone(random);
        while (b == a)
            b = anyone(random);
        // Most rules agree with the hidden seating, some go against it.
        bool together = hidden[size_t(a)] == hidden[size_t(b)];
        if (percent(random) < 15)
            together = !together;
        plan.rules.append({rule, a + 1, b + 1, randomKind(random, together)});
    }
    return plan;
}

// Branch and bound over the guests, most rules first; a table is either one already used or
// the first empty one (empty tables are alike), or none.
class Exact
{
public:
    explicit Exact(const SeatingPlan& plan) : m_links(kGuests)
    {
        for (const Rule& rule : plan.rules) {
            m_links[size_t(rule.guest - 1)].push_back({int(rule.other - 1), rule.kind});
            m_links[size_t(rule.other - 1)].push_back({int(rule.guest - 1), rule.kind});
            m_open += Weight(rule.kind);
        }
        for (int i = 0; i < kGuests; ++i)
            m_order.push_back(i);
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return m_links[size_t(a)].size() > m_links[size_t(b)].size();
        });
        m_table.assign(kGuests, -1);
    }

    // The best total, starting from a known one.
    qint64 solve(qint64 known, long long* nodes)
    {
        m_best = known;
        search(0, 0, m_open);
        *nodes = m_nodes;
        return m_best;
    }

private:
    struct Link
    {
        int other;
        int kind;
    };

    void search(size_t depth, qint64 score, qint64 open)
    {
        ++m_nodes;
        const qint64 left = qint64(kGuests - depth);
        // Seats and pairs at best: everyone seated at full tables.
        const qint64 pairs = kTables * (kSeats * (kSeats - 1) / 2);
        if (score + open + left * kSeatWeight + pairs - m_pairs <= m_best)
            return;
        if (depth == m_order.size()) {
            m_best = std::max(m_best, score);
            return;
        }
        const int guest = m_order[depth];
        bool triedEmpty = false;
        for (int table = 1; table <= kTables + 1; ++table) {
            const int at = table == kTables + 1 ? 0 : table;
            if (at != 0) {
                if (m_used[size_t(at)] >= kSeats)
                    continue;
                if (m_used[size_t(at)] == 0) {
                    if (triedEmpty)
                        continue;
                    triedEmpty = true;
                }
            }
            qint64 gain = at != 0 ? kSeatWeight + kGroupPairWeight * m_used[size_t(at)] : 0;
            qint64 settled = 0;
            for (const Link& link : m_links[size_t(guest)]) {
                const int there = m_table[size_t(link.other)];
                if (there < 0)
                    continue;
                settled += Weight(link.kind);
                if (IsKept(link.kind, at != 0 && there == at))
                    gain += Weight(link.kind);
            }
            m_table[size_t(guest)] = at;
            const int pairsAdded = at != 0 ? m_used[size_t(at)] : 0;
            m_pairs += pairsAdded;
            ++m_used[size_t(at)];
            search(depth + 1, score + gain, open - settled);
            --m_used[size_t(at)];
            m_pairs -= pairsAdded;
            m_table[size_t(guest)] = -1;
        }
    }

    std::vector<std::vector<Link>> m_links;
    std::vector<int> m_order;
    std::vector<int> m_table;
    int m_used[kTables + 1] = {};
    qint64 m_pairs = 0;
    qint64 m_open = 0;
    qint64 m_best = 0;
    long long m_nodes = 0;
};

void BM_ProposalQuality(benchmark::State& state)
{
    std::vector<double> ratios;
    int hardBrokenWhereKept = 0;
    long long mostNodes = 0;
    for (auto _ : state) {
        ratios.clear();
        std::mt19937 random(kSeed);
        std::printf("instance  proposal  optimum  ratio  must_broken(proposal/optimum)\n");
        for (int instance = 0; instance < kInstances; ++instance) {
            const SeatingPlan plan = smallPlan(random);
            const ImprovedSeating proposal = ImproveSeating(plan);
            long long nodes = 0;
            const qint64 optimum = Exact(plan).solve(proposal.score.total, &nodes);
            mostNodes = std::max(mostNodes, nodes);
            // The ratio is taken over what a full plan can still win besides its must rules
            // (kept alike by both here, see the count below): the rather rules and the pairs.
            const qint64 seats = kGuests * kSeatWeight;
            const auto soft = [&](qint64 total) { return total % kMustWeight - seats; };
            const double ratio =
                double(soft(proposal.score.total)) / double(std::max<qint64>(1, soft(optimum)));
            ratios.push_back(ratio);
            // Everything but the must rules weighs less than one of them, so the optimum's total
            // tells how many it keeps.
            const auto musts = std::count_if(plan.rules.begin(), plan.rules.end(),
                                             [](const Rule& rule) { return IsMust(rule.kind); });
            const bool optimumKeepsMust = optimum / kMustWeight == musts;
            if (optimumKeepsMust && proposal.score.mustBroken > 0)
                ++hardBrokenWhereKept;
            std::printf("%8d  %8lld  %7lld  %.3f  %d\n", instance, qint64(proposal.score.total),
                        qint64(optimum), ratio, proposal.score.mustBroken);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    double sum = 0;
    for (double r : ratios)
        sum += r;
    state.counters["seed"] = kSeed;
    state.counters["instances"] = double(ratios.size());
    state.counters["mean_ratio"] = sum / double(ratios.size());
    state.counters["min_ratio"] = ratios.front();
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
    state.counters["optimal_share"] =
        double(std::count_if(ratios.begin(), ratios.end(), [](double r) { return r >= 0.9999; })) /
        double(ratios.size());
    state.counters["must_broken_where_optimum_keeps"] = hardBrokenWhereKept;
    state.counters["most_exact_nodes"] = double(mostNodes);
}
BENCHMARK(BM_ProposalQuality)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
