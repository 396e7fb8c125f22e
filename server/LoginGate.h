#pragma once

#include "LoginPool.h"
#include "ServerConfig.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

// The admission and the pool of every password check of the server: LOGIN over UDP, the HTTP
// login fallback and the password page. Safe to use from any thread.
class LoginGate
{
public:
    enum class Verdict
    {
        Started,    // the check runs (or ran) on the pool
        OverBudget, // the source used up its attempts
        PairWaits,  // this account failed too often from this address lately, or is being
                    // checked there twice already
        Busy        // the queue of checks is full
    };
    // What a check found: the password matched, did not (or no such account), or the check
    // could not be made (a fault, an old program) and counts neither way.
    enum class Attempt
    {
        Matched,
        Failed,
        NotChecked
    };

    explicit LoginGate(LoginBudget budget = {});

    // Runs check on the pool when source may try account now, then after (when given), both
    // on a pool thread; what check found counts before after runs.
    Verdict start(const QHostAddress& source, const QString& account,
                  std::function<Attempt()> check, std::function<void()> after = {});
    // The same, waiting for the check to end (for the HTTP threads).
    Verdict run(const QHostAddress& source, const QString& account, std::function<Attempt()> check);

    // Returns once every started check has ended.
    void waitForDone() { m_pool.waitForDone(); }

    // The reason a verdict other than Started gives in the log.
    static QString reasonOf(Verdict verdict);

private:
    struct Bucket
    {
        double tokens = 0; // below zero when failures under way spent more than was left
        qint64 refilledMs = 0;
        int checking = 0; // checks under way
    };
    struct Pair
    {
        int failures = 0;
        qint64 waitUntilMs = 0;
        qint64 lastMs = 0;
        int checking = 0; // checks under way
    };

    Verdict admit(const QHostAddress& source, const QString& pairKey);
    void settle(const QHostAddress& source, const QString& pairKey, Attempt attempt);
    void prune(qint64 now);
    static qint64 nowMs();

    LoginBudget m_budget;
    QMutex m_mutex;
    QHash<QHostAddress, Bucket> m_buckets;
    QHash<QString, Pair> m_pairs;
    std::atomic_int m_queued{0};
    LoginPool m_pool;
};
