#pragma once

#include "ServerDatabase.h"
#include "SessionRegistry.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSqlDriver>
#include <QTimer>

#include <chrono>
#include <optional>

// One session another server holds: which server, and the hash of its cid under which the
// database lists it.
struct RemoteSession
{
    QString server;
    QString cidHash;
};

// What the servers sharing one database know of each other. Each server lists itself in
// `servers` (refreshed every few seconds) and its sessions in `sessions`, keyed by a hash of
// the cid: whoever reads the database learns no usable cid. A session is live elsewhere while
// its row exists and its server has been seen lately; a server that stopped without leaving is
// forgotten with its sessions. Messages for a member on another server go through `relay`;
// on PostgreSQL a NOTIFY wakes the receiving server at once, and every server also looks at
// the queue now and then (SQLite has no notifications).
//
// The object lives on the message server's thread, which receives relayed messages; the
// SessionDirectory calls come from any thread, each on its own connection.
class ClusterDirectory : public QObject, public SessionDirectory
{
    Q_OBJECT

public:
    // How often a server refreshes its row, and how long after the last refresh others still
    // count it (and its sessions) as live.
    static constexpr qint64 kBeatMs = 5000;
    static constexpr qint64 kLiveMs = 30000;

    explicit ClusterDirectory(const ServerDatabase& database, QObject* parent = nullptr);
    ~ClusterDirectory() override;

    // Lists this server (reached at address, for the operator's eyes), forgets servers long
    // gone and starts listening for relayed messages; false with a reason.
    bool join(SessionRegistry& sessions, const QString& address, QString* error);
    // Removes this server, its sessions and its queue.
    void leave();

    const QString& serverId() const { return m_serverId; }
    static QString cidHash(const QString& cid);

    void published(const Session& session) override;
    void withdrawn(const QStringList& cids) override;
    DbLookup<Session> findElsewhere(const QString& cid) const override;

    // Every member with a live session at any server, once, by their first session's age;
    // nullopt when the database fails.
    std::optional<QStringList> onlineNames() const;
    // The live sessions of name (of everyone when name is empty) at other servers.
    QList<RemoteSession> sessionsElsewhere(const QString& name) const;

    // How often this server looks at its queue without being woken.
    void setQueueLookInterval(std::chrono::milliseconds interval) { m_poll.setInterval(interval); }

    // Queues message for server and wakes it; false when the database refused.
    bool relay(const QString& server, const QJsonObject& message);

    // Tells every server on database, this one included, to end the sessions of name (its
    // password changed or it was frozen). Any process may call it, a running server or the
    // command line; false when the database refused.
    static bool endSessionsEverywhere(const ServerDatabase& database, const QString& name);

signals:
    // A message another server relayed to this one.
    void relayed(const QJsonObject& message);

private:
    void beat();
    void republish();
    void retryWithdrawals();
    void handleOwnMessage(const QJsonObject& message);
    void drainRelay();
    void listen();
    void listenAgain();
    QString listenConnectionName() const;

    const ServerDatabase& m_database;
    QString m_serverId;
    QString m_address;
    SessionRegistry* m_sessions = nullptr;
    QTimer m_beat;
    QTimer m_poll;
    bool m_joined = false;
    // Reopened connections seen so far: when others were dropped, the listening one was too.
    quint64 m_reopenedSeen = 0;
    // Sessions that ended here but whose rows the database refused to drop; tried again at
    // each beat, so other servers stop counting them.
    QMutex m_unwithdrawnMutex;
    QStringList m_unwithdrawn;
};
