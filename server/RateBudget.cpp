/*
 * Keeps a token bucket per key. Each key starts full at the burst and refills linearly at perHour,
 * spread over milliseconds and capped at the burst. A take spends the whole amount or nothing. One
 * mutex serializes all calls, and the table drops full buckets only once it grows large.
 */
#include "RateBudget.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

// Above this many keys, those whose budget is whole again are forgotten.
constexpr qsizetype kPruneAbove = 4096;

} // namespace

RateBudget::RateBudget(double burst, double perHour)
    : m_burst(burst), m_perMs(perHour / (3600.0 * 1000.0))
{
}

double RateBudget::refilled(const Bucket& bucket, qint64 now) const
{
    return std::min(m_burst, bucket.left + double(now - bucket.refilledMs) * m_perMs);
}

bool RateBudget::take(const QString& key, double amount)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = QDeadlineTimer::current().deadline();
    if (m_buckets.size() > kPruneAbove)
        m_buckets.removeIf(
            [&](const auto& entry) { return refilled(entry.value(), now) >= m_burst; });
    auto bucket = m_buckets.find(key);
    if (bucket == m_buckets.end())
        bucket = m_buckets.insert(key, Bucket{m_burst, now});
    bucket->left = refilled(*bucket, now);
    bucket->refilledMs = now;
    if (bucket->left < amount)
        return false;
    bucket->left -= amount;
    return true;
}
