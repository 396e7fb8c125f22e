#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// An amount (registrations, bytes) that each key (an address, an account) may spend: a burst at
// once, then a steady rate per hour. Safe to use from any thread.
class RateBudget
{
public:
    RateBudget(double burst, double perHour);

    // Spends amount of key's budget when it has that much left (all or nothing).
    bool take(const QString& key, double amount = 1);

private:
    struct Bucket
    {
        double left = 0;
        qint64 refilledMs = 0;
    };

    double refilled(const Bucket& bucket, qint64 now) const;

    double m_burst;
    double m_perMs;
    QMutex m_mutex;
    QHash<QString, Bucket> m_buckets;
};
