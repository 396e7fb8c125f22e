#pragma once

#include "DbLookup.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <unordered_map>

// Where a client's transport answers: the sender of its datagrams.
struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
    bool isValid() const { return port != 0 && !address.isNull(); }
    bool operator==(const Endpoint& other) const
    {
        return port == other.port && address == other.address;
    }
};

struct Session
{
    QString cid;
    QString name;
    Endpoint endpoint; // invalid until a datagram arrives (after an HTTP login)
    qint64 lastSeenMs = 0;
    quint64 order = 0; // opening order, for stable listings
    qint64 openedMs = 0;
};

// Where the sessions of every server sharing one database are listed (ClusterDirectory): the
// registry tells it of each session it opens and of each that ends, and asks it for sessions
// that other servers hold. Called from any thread, never under the registry's lock.
class SessionDirectory
{
public:
    virtual ~SessionDirectory() = default;
    virtual void published(const Session& session) = 0;
    virtual void withdrawn(const QStringList& cids) = 0;
    // A live session another server holds (its endpoint is invalid: it is not ours to answer),
    // none, or a failure of the database.
    virtual DbLookup<Session> findElsewhere(const QString& cid) const = 0;
};

// The live sessions of this server, shared by the message server (main thread) and the portal
// (HTTP threads): every member takes the lock.
class SessionRegistry
{
public:
    // A session ends after timeout of silence, and lifetime after it opened in any case. One
    // account holds at most perAccount sessions: a new login ends its oldest beyond them.
    SessionRegistry(std::chrono::milliseconds timeout, int maxSessions,
                    std::chrono::milliseconds lifetime = std::chrono::hours(7 * 24),
                    int perAccount = 8);

    // Tells directory of every session from now on (nullptr: none).
    void setDirectory(SessionDirectory* directory);

    // A new session with a fresh unguessable cid, ending the account's oldest sessions beyond
    // its share; nullopt when the registry is full.
    std::optional<QString> open(const QString& name, const Endpoint& endpoint);

    // The live session of cid, refreshed as seen now (and moved to endpoint when it is valid).
    std::optional<Session> touch(const QString& cid, const Endpoint& endpoint = {});

    // The live session of cid without refreshing it.
    std::optional<Session> find(const QString& cid) const;

    // The live session of cid here (refreshed) or at another server sharing the database: the
    // portal serves the members of every server. Failed when the database could not say.
    DbLookup<Session> touchAnywhere(const QString& cid);

    void close(const QString& cid);
    // Ends every session of name here (its password changed, or it was frozen); returns how
    // many ended.
    int closeAccount(const QString& name);

    // Drops sessions silent for longer than the timeout; returns how many went.
    int expire();

    // Live sessions, oldest first.
    QList<Session> all() const;
    QList<Session> sessionsOf(const QString& name) const;

    static QString newCid();

private:
    bool isLive(const Session& session, qint64 nowMs) const;
    qint64 nowMs() const;

    void withdraw(const QStringList& cids) const;
    // Ends the oldest sessions of name until one more fits its share; the ended cids go to gone.
    void makeRoomFor(const QString& name, QStringList& gone);

    SessionDirectory* m_directory = nullptr;
    mutable QMutex m_mutex;
    std::unordered_map<QString, Session> m_sessions;
    std::chrono::milliseconds m_timeout;
    int m_maxSessions;
    int m_perAccount;
    std::chrono::milliseconds m_lifetime;
    quint64 m_order = 0;
};
