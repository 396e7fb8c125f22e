#include "LoginGate.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <future>

namespace {

// The longest an account waits at one address after its failures there.
constexpr qint64 kLongestWaitMs = 15 * 60 * 1000;
// Checks of one account from one address at a time: the program's login over UDP and its HTTP
// fallback, which it sends when the first is slow. A guesser's many at once wait for their
// failures to count.
constexpr int kChecksPerPair = 2;
// Checks of one source under way at once: members behind one NAT address log in together
// (all of them after a restart), but one address never takes more than a share of the queue.
constexpr int kChecksPerSourceShare = 4; // a quarter of the queue
// Above this many remembered sources or pairs, those with nothing left to remember go.
constexpr qsizetype kPruneAbove = 4096;

QString pairKeyOf(const QHostAddress& source, const QString& account)
{
    return source.toString() + QLatin1Char('|') + account;
}

} // namespace

LoginGate::LoginGate(LoginBudget budget) : m_budget(budget) {}

qint64 LoginGate::nowMs()
{
    return QDeadlineTimer::current().deadline();
}

QString LoginGate::reasonOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::OverBudget:
        return QStringLiteral("too many attempts from this address");
    case Verdict::PairWaits:
        return QStringLiteral("too many failures of this account from this address");
    case Verdict::Busy:
        return QStringLiteral("the server is busy");
    case Verdict::Started:
        break;
    }
    return {};
}

LoginGate::Verdict LoginGate::admit(const QHostAddress& source, const QString& pairKey)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = nowMs();
    prune(now);
    // The account's own waiting comes first: it costs the source nothing of its budget.
    Pair& pair = m_pairs[pairKey];
    pair.lastMs = now;
    if (pair.checking >= kChecksPerPair || now < pair.waitUntilMs)
        return Verdict::PairWaits;
    auto bucket = m_buckets.find(source);
    if (bucket == m_buckets.end())
        bucket = m_buckets.insert(source, Bucket{double(m_budget.burst), now});
    bucket->tokens =
        std::min(double(m_budget.burst),
                 bucket->tokens + double(now - bucket->refilledMs) * m_budget.perMinute / 60000.0);
    bucket->refilledMs = now;
    // A check costs the budget only when its password fails (settle): correct logins of many
    // members behind one address never spend it. Failures under way may overdraw it, down to
    // the checks one address may have under way, and the source then waits the debt off.
    if (bucket->tokens < 1)
        return Verdict::OverBudget;
    if (m_queued.load() >= m_budget.maxQueued ||
        bucket->checking >= std::max(1, m_budget.maxQueued / kChecksPerSourceShare))
        return Verdict::Busy;
    bucket->checking += 1;
    pair.checking += 1;
    ++m_queued;
    return Verdict::Started;
}

void LoginGate::settle(const QHostAddress& source, const QString& pairKey, Attempt attempt)
{
    QMutexLocker lock(&m_mutex);
    --m_queued;
    // Only a failed password spends the source's budget: many members share one address behind
    // a NAT.
    const auto bucket = m_buckets.find(source);
    if (bucket != m_buckets.end()) {
        bucket->checking -= 1;
        if (attempt == Attempt::Failed)
            bucket->tokens -= 1;
    }
    const auto found = m_pairs.find(pairKey);
    if (found == m_pairs.end())
        return;
    Pair& pair = found.value();
    pair.checking -= 1;
    if (attempt == Attempt::Matched) {
        m_pairs.erase(found);
        return;
    }
    if (attempt != Attempt::Failed)
        return;
    // Each failure past the allowance doubles the wait: 1 s, 2 s, 4 s ... up to 15 minutes.
    pair.failures += 1;
    const int over = pair.failures - m_budget.failuresBeforeWait;
    if (over >= 0)
        pair.waitUntilMs = nowMs() + std::min(kLongestWaitMs, qint64(1000) << std::min(over, 20));
}

void LoginGate::prune(qint64 now)
{
    if (m_buckets.size() > kPruneAbove) {
        m_buckets.removeIf([&](const auto& entry) {
            const Bucket& bucket = entry.value();
            const double regained = double(now - bucket.refilledMs) * m_budget.perMinute / 60000.0;
            return bucket.checking == 0 && bucket.tokens + regained >= m_budget.burst;
        });
    }
    if (m_pairs.size() > kPruneAbove) {
        m_pairs.removeIf([&](const auto& entry) {
            const Pair& pair = entry.value();
            return pair.checking == 0 && now >= pair.waitUntilMs &&
                   now - pair.lastMs > kLongestWaitMs;
        });
    }
}

LoginGate::Verdict LoginGate::start(const QHostAddress& source, const QString& account,
                                    std::function<Attempt()> check, std::function<void()> after)
{
    const QString pairKey = pairKeyOf(source, account);
    const Verdict verdict = admit(source, pairKey);
    if (verdict != Verdict::Started)
        return verdict;
    m_pool.start([this, source, pairKey, check = std::move(check), after = std::move(after)] {
        settle(source, pairKey, check());
        if (after)
            after();
    });
    return verdict;
}

LoginGate::Verdict LoginGate::run(const QHostAddress& source, const QString& account,
                                  std::function<Attempt()> check)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    const Verdict verdict =
        start(source, account, std::move(check), [ended] { ended->set_value(); });
    if (verdict == Verdict::Started)
        done.wait();
    return verdict;
}
