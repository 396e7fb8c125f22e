/*
 * Holds this server's sessions in a hash map keyed by cid, guarded by one mutex, and reports each
 * opened and ended cid to an optional SessionDirectory. A session is live while both its silence
 * and its age stay within their limits. Dead sessions are removed by touch, by open when the table
 * is full, and by expire; find and all skip them. Every method that ends sessions gathers their
 * cids under the lock and calls the directory only after releasing it, as the directory requires.
 */
#include "SessionRegistry.h"

#include "ServerLog.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

// perAccount is raised to at least 1, so makeRoomFor always leaves a place and its count of
// sessions to end stays positive.
SessionRegistry::SessionRegistry(std::chrono::milliseconds timeout, int maxSessions,
                                 std::chrono::milliseconds lifetime, int perAccount)
    : m_timeout(timeout), m_maxSessions(maxSessions), m_perAccount(std::max(1, perAccount)),
      m_lifetime(lifetime)
{
}

void SessionRegistry::setDirectory(SessionDirectory* directory)
{
    m_directory = directory;
}

void SessionRegistry::withdraw(const QStringList& cids) const
{
    if (m_directory && !cids.isEmpty())
        m_directory->withdrawn(cids);
}

qint64 SessionRegistry::nowMs() const
{
    // Monotonic milliseconds, unaffected by changes of the wall clock.
    return QDeadlineTimer::current().deadline();
}

bool SessionRegistry::isLive(const Session& session, qint64 now) const
{
    // Both bounds are inclusive: with a 60 s timeout, a session last seen 60 000 ms ago is live
    // and one seen 60 001 ms ago is not.
    return now - session.lastSeenMs <= m_timeout.count() &&
           now - session.openedMs <= m_lifetime.count();
}

QString SessionRegistry::newCid()
{
    // 128 bits from the system's random source, as 32 upper-case hexadecimal digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString cid;
    for (const quint32 word : words)
        cid += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper();
    return cid;
}

void SessionRegistry::makeRoomFor(const QString& name, QStringList& gone)
{
    // Dead sessions of the account count toward its share here as well.
    std::vector<std::pair<quint64, QString>> mine; // opening order, cid
    for (const auto& [cid, session] : m_sessions) {
        if (session.name == name)
            mine.emplace_back(session.order, cid);
    }
    if (int(mine.size()) < m_perAccount)
        return;
    // Pairs sort by order first; orders are unique, so the oldest sessions come first.
    std::sort(mine.begin(), mine.end());
    // Example: perAccount 8 with 8 sessions held gives ending = 1, so the oldest goes and the new
    // login makes 8 again.
    const size_t ending = mine.size() - size_t(m_perAccount) + 1;
    for (size_t i = 0; i < ending; ++i) {
        m_sessions.erase(mine[i].second);
        gone.append(mine[i].second);
    }
}

std::optional<QString> SessionRegistry::open(const QString& name, const Endpoint& endpoint)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = nowMs();
    QStringList gone;
    // One account logging in again and again (from however many addresses) keeps only its
    // share of the table, never the places of other members.
    makeRoomFor(name, gone);
    if (!gone.isEmpty())
        LogInfo(QStringLiteral("%1 oldest sessions of \"%2\" ended by a new login")
                    .arg(gone.size())
                    .arg(name.left(40)));
    // makeRoomFor may already have freed a place; only a full table triggers the sweep of dead
    // sessions, and only a table still full after it refuses.
    if (static_cast<int>(m_sessions.size()) >= m_maxSessions) {
        std::erase_if(m_sessions, [&](const auto& entry) {
            if (isLive(entry.second, now))
                return false;
            gone.append(entry.first);
            return true;
        });
        if (static_cast<int>(m_sessions.size()) >= m_maxSessions) {
            lock.unlock();
            // Sessions swept before a refusal are still withdrawn from the directory.
            withdraw(gone);
            return std::nullopt;
        }
    }
    // Fields in declaration order: cid, name, endpoint, lastSeenMs and openedMs both now, and the
    // next opening order.
    const Session session{newCid(), name, endpoint, now, ++m_order, now};
    m_sessions.emplace(session.cid, session);
    lock.unlock();
    withdraw(gone);
    // Published after unlocking, like every call to the directory.
    if (m_directory)
        m_directory->published(session);
    return session.cid;
}

std::optional<Session> SessionRegistry::touch(const QString& cid, const Endpoint& endpoint)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_sessions.find(cid);
    if (found == m_sessions.end())
        return std::nullopt;
    const qint64 now = nowMs();
    // A dead session found by touch is erased and withdrawn at once.
    if (!isLive(found->second, now)) {
        m_sessions.erase(found);
        lock.unlock();
        withdraw({cid});
        return std::nullopt;
    }
    found->second.lastSeenMs = now;
    // The default, invalid endpoint leaves the recorded one in place.
    if (endpoint.isValid())
        found->second.endpoint = endpoint;
    return found->second;
}

std::optional<Session> SessionRegistry::find(const QString& cid) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_sessions.find(cid);
    // Being const, find leaves a dead session in the table and only hides it.
    if (found == m_sessions.end() || !isLive(found->second, nowMs()))
        return std::nullopt;
    return found->second;
}

DbLookup<Session> SessionRegistry::touchAnywhere(const QString& cid)
{
    if (auto session = touch(cid))
        return DbLookup<Session>{session};
    // An empty cid is never asked of the directory.
    if (m_directory && !cid.isEmpty())
        return m_directory->findElsewhere(cid);
    return {};
}

void SessionRegistry::close(const QString& cid)
{
    {
        QMutexLocker lock(&m_mutex);
        // An unknown cid ends nothing and withdraws nothing.
        if (m_sessions.erase(cid) == 0)
            return;
    }
    withdraw({cid});
}

int SessionRegistry::closeAccount(const QString& name)
{
    QStringList gone;
    {
        QMutexLocker lock(&m_mutex);
        std::erase_if(m_sessions, [&](const auto& entry) {
            if (entry.second.name != name)
                return false;
            gone.append(entry.first);
            return true;
        });
    }
    withdraw(gone);
    return int(gone.size());
}

int SessionRegistry::expire()
{
    QStringList gone;
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = nowMs();
        std::erase_if(m_sessions, [&](const auto& entry) {
            if (isLive(entry.second, now))
                return false;
            gone.append(entry.first);
            return true;
        });
    }
    withdraw(gone);
    return int(gone.size());
}

QList<Session> SessionRegistry::all() const
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = nowMs();
    QList<Session> live;
    for (const auto& entry : m_sessions) {
        if (isLive(entry.second, now))
            live.append(entry.second);
    }
    // The hash map's order is arbitrary; sorting by order gives opening order.
    std::sort(live.begin(), live.end(),
              [](const Session& a, const Session& b) { return a.order < b.order; });
    return live;
}

QList<Session> SessionRegistry::sessionsOf(const QString& name) const
{
    // Built on all(), so the result holds only live sessions, oldest first.
    QList<Session> mine = all();
    mine.removeIf([&](const Session& s) { return s.name != name; });
    return mine;
}
