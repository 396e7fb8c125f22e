/*
 * Shares each server's sessions and a message queue through the common database, so several
 * servers can act as one. join lists this server in the servers table and starts two timers. beat
 * refreshes this server's seen time and forgets servers silent for five minutes. drainRelay takes
 * this server's queued relay rows. Sessions are stored under a SHA-256 of their cid, and lookups
 * count only servers seen within kLiveMs. On PostgreSQL, a notification on a dedicated connection
 * makes the receiver drain at once. End-sessions messages are handled here; all others leave
 * through the relayed signal.
 */
#include "ClusterDirectory.h"

#include "ServerLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// Notification channel; each payload is the id of the server whose queue got a row.
const QString kChannel = QStringLiteral("velamo_relay");
// The relayed message that ends a member's sessions; every other kind goes to the message
// server.
const QString kEndSessions = QStringLiteral("end-sessions");
// Servers unseen for this long are forgotten, with their sessions and their queue.
constexpr qint64 kForgetMs = 5 * 60 * 1000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// The id is the first 16 characters of a cid from SessionRegistry::newCid. Both timers are
// children of this object and run only after join starts them.
ClusterDirectory::ClusterDirectory(const ServerDatabase& database, QObject* parent)
    : QObject(parent), m_database(database), m_serverId(SessionRegistry::newCid().left(16)),
      m_beat(this), m_poll(this)
{
    connect(&m_beat, &QTimer::timeout, this, &ClusterDirectory::beat);
    connect(&m_poll, &QTimer::timeout, this, &ClusterDirectory::drainRelay);
}

ClusterDirectory::~ClusterDirectory()
{
    // Leaving removes this server's rows; it does nothing when join never succeeded.
    leave();
}

QString ClusterDirectory::cidHash(const QString& cid)
{
    // Only this hex digest reaches the shared tables. published, withdrawn and findElsewhere all
    // hash the same way, so their rows match.
    return QString::fromLatin1(
        QCryptographicHash::hash(cid.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool ClusterDirectory::join(SessionRegistry& sessions, const QString& address, QString* error)
{
    m_address = address;
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO servers (id, address, seen) VALUES (?, ?, ?)"));
    query.addBindValue(m_serverId);
    query.addBindValue(m_address);
    query.addBindValue(nowMs());
    // A failed insert leaves the directory unjoined: no timers start and nothing listens.
    if (!RunQuery(query)) {
        *error = QStringLiteral("cannot list this server in the database: %1")
                     .arg(query.lastError().text());
        return false;
    }
    m_joined = true;
    m_sessions = &sessions;
    // Snapshot of the reconnect count, so beat can tell when connections are reopened after this
    // point.
    m_reopenedSeen = m_database.reopenedConnections();
    // One beat runs at once, before the first timer tick.
    beat();
    listen();
    m_beat.start(int(kBeatMs));
    // Notifications make the queue a fallback on PostgreSQL; SQLite has only the queue.
    m_poll.start(m_database.isPostgres() ? 5000 : 500);
    return true;
}

void ClusterDirectory::leave()
{
    if (!m_joined)
        return;
    m_joined = false;
    m_beat.stop();
    m_poll.stop();
    QSqlDatabase db = m_database.connection();
    DbTransaction transaction(db);
    QSqlQuery query(db);
    // Sessions and queued messages are deleted before the server row, in one transaction.
    for (const char* statement :
         {"DELETE FROM sessions WHERE server = ?", "DELETE FROM relay WHERE server = ?",
          "DELETE FROM servers WHERE id = ?"}) {
        query.prepare(QLatin1String(statement));
        query.addBindValue(m_serverId);
        if (!RunQuery(query))
            return;
    }
    transaction.commit();
    // This is reached only when every delete ran; the listening connection is then closed and
    // removed by name.
    if (QSqlDatabase::contains(listenConnectionName())) {
        QSqlDatabase::database(listenConnectionName(), false).close();
        QSqlDatabase::removeDatabase(listenConnectionName());
    }
}

void ClusterDirectory::beat()
{
    QSqlDatabase db = m_database.connection();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE servers SET seen = ? WHERE id = ?"));
    query.addBindValue(nowMs());
    query.addBindValue(m_serverId);
    if (!RunQuery(query))
        return;
    // A changed reconnect count means the database dropped connections since the last look.
    if (m_database.reopenedConnections() != m_reopenedSeen)
        listenAgain();
    retryWithdrawals();
    // Another server took us for gone (we were silent too long): list us and ours again.
    if (query.numRowsAffected() == 0)
        republish();
    // Every beat of every server forgets stale servers, so any live server cleans up after a dead
    // one. Sessions and relay rows go first because their subqueries need the server rows. At now
    // = 1,000,000 ms the cut-off is 700,000, so a server last seen at 650,000 is removed.
    DbTransaction transaction(db);
    const qint64 forgotten = nowMs() - kForgetMs;
    for (const char* statement :
         {"DELETE FROM sessions WHERE server IN (SELECT id FROM servers WHERE seen < ?)",
          "DELETE FROM relay WHERE server IN (SELECT id FROM servers WHERE seen < ?)",
          "DELETE FROM servers WHERE seen < ?"}) {
        query.prepare(QLatin1String(statement));
        query.addBindValue(forgotten);
        if (!RunQuery(query))
            return;
    }
    transaction.commit();
}

void ClusterDirectory::republish()
{
    LogInfo(QStringLiteral("this server was forgotten by the others; listing it again"));
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO servers (id, address, seen) VALUES (?, ?, ?)"));
    query.addBindValue(m_serverId);
    query.addBindValue(m_address);
    query.addBindValue(nowMs());
    // If the insert fails, nothing is republished; the next beat again updates zero rows and
    // retries.
    if (!RunQuery(query) || !m_sessions)
        return;
    // Each session held here is listed again under the current time.
    for (const Session& session : m_sessions->all())
        published(session);
}

void ClusterDirectory::published(const Session& session)
{
    QSqlQuery query(m_database.connection());
    query.prepare(
        QStringLiteral("INSERT INTO sessions (cid, name, server, opened) VALUES (?, ?, ?, ?)"));
    query.addBindValue(cidHash(session.cid));
    query.addBindValue(session.name);
    query.addBindValue(m_serverId);
    query.addBindValue(nowMs());
    // The session works here regardless; other servers just do not see it.
    RunQuery(query);
}

void ClusterDirectory::withdrawn(const QStringList& cids)
{
    QSqlDatabase db = m_database.connection();
    bool done = false;
    {
        DbTransaction transaction(db);
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM sessions WHERE cid = ? AND server = ?"));
        // all_of stops at the first failed delete, and the whole list is then kept for a retry;
        // deleting a row that is already gone just affects nothing.
        done = std::all_of(cids.cbegin(), cids.cend(), [&](const QString& cid) {
            query.addBindValue(cidHash(cid));
            query.addBindValue(m_serverId);
            return RunQuery(query);
        });
        done = done && transaction.commit();
    }
    if (done)
        return;
    // The mutex guards the retry list, which retryWithdrawals empties on each beat.
    QMutexLocker lock(&m_unwithdrawnMutex);
    m_unwithdrawn.append(cids);
}

void ClusterDirectory::retryWithdrawals()
{
    QStringList cids;
    {
        QMutexLocker lock(&m_unwithdrawnMutex);
        // Swapping under the lock takes the whole list and leaves it empty, so the database work
        // runs without holding the mutex.
        cids.swap(m_unwithdrawn);
    }
    if (cids.isEmpty())
        return;
    LogInfo(QStringLiteral("withdrawing %1 ended sessions again").arg(cids.size()));
    withdrawn(cids); // what fails again waits for the next beat
}

DbLookup<Session> ClusterDirectory::findElsewhere(const QString& cid) const
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT s.name FROM sessions s JOIN servers v ON v.id = s.server"
                                 " WHERE s.cid = ? AND s.server <> ? AND v.seen >= ?"));
    query.addBindValue(cidHash(cid));
    query.addBindValue(m_serverId);
    // A session on a server that stopped beating stays in the table until it is forgotten, but is
    // not found here.
    query.addBindValue(nowMs() - kLiveMs);
    if (!RunQuery(query))
        return DbLookup<Session>::failure();
    if (!query.next())
        return {};
    Session session;
    session.cid = cid;
    session.name = query.value(0).toString();
    // The caller's cid is returned, not the stored hash.
    return DbLookup<Session>{session};
}

std::optional<QStringList> ClusterDirectory::onlineNames() const
{
    QSqlQuery query(m_database.connection());
    query.prepare(
        QStringLiteral("SELECT s.name FROM sessions s JOIN servers v ON v.id = s.server"
                       " WHERE v.seen >= ? GROUP BY s.name ORDER BY min(s.opened), s.name"));
    query.addBindValue(nowMs() - kLiveMs);
    if (!RunQuery(query))
        return std::nullopt;
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

QList<RemoteSession> ClusterDirectory::sessionsElsewhere(const QString& name) const
{
    QSqlQuery query(m_database.connection());
    // An empty name lists the sessions of every member on the other servers.
    const QString ofName = name.isEmpty() ? QString() : QStringLiteral(" AND s.name = ?");
    query.prepare(QStringLiteral("SELECT s.server, s.cid FROM sessions s"
                                 " JOIN servers v ON v.id = s.server"
                                 " WHERE s.server <> ? AND v.seen >= ?%1 ORDER BY s.opened")
                      .arg(ofName));
    query.addBindValue(m_serverId);
    query.addBindValue(nowMs() - kLiveMs);
    if (!name.isEmpty())
        query.addBindValue(name);
    QList<RemoteSession> found;
    // A failed query gives an empty list, the same as no sessions.
    if (!RunQuery(query))
        return found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString()});
    return found;
}

bool ClusterDirectory::relay(const QString& server, const QJsonObject& message)
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO relay (server, body) VALUES (?, ?)"));
    query.addBindValue(server);
    // The body is stored as compact JSON text, which drainRelay parses back.
    query.addBindValue(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    if (!RunQuery(query))
        return false;
    // Only PostgreSQL can notify; on SQLite the receiver sees the row at its next poll.
    if (m_database.isPostgres()) {
        query.prepare(QStringLiteral("SELECT pg_notify(?, ?)"));
        query.addBindValue(kChannel);
        query.addBindValue(server);
        RunQuery(query); // the receiver's regular look at its queue still finds it
    }
    return true;
}

void ClusterDirectory::drainRelay()
{
    if (!m_joined)
        return;
    QSqlDatabase db = m_database.connection();
    QList<QJsonObject> messages;
    {
        DbTransaction transaction(db);
        QSqlQuery query(db);
        // The select and the delete share one transaction, ordered by id.
        query.prepare(QStringLiteral("SELECT id, body FROM relay WHERE server = ? ORDER BY id"));
        query.addBindValue(m_serverId);
        if (!RunQuery(query))
            return;
        qint64 last = -1;
        while (query.next()) {
            last = query.value(0).toLongLong();
            // A body that is not a JSON object becomes an empty object, which has no kind and so
            // goes out through relayed.
            messages.append(QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object());
        }
        if (last < 0)
            return;
        // Deleting only up to the last id read leaves any row that arrived after the select for
        // the next drain.
        query.prepare(QStringLiteral("DELETE FROM relay WHERE server = ? AND id <= ?"));
        query.addBindValue(m_serverId);
        query.addBindValue(last);
        if (!RunQuery(query) || !transaction.commit())
            return;
    }
    // Messages are handled only after the commit; when the delete or the commit fails, nothing is
    // handled and the rows stay queued.
    for (const QJsonObject& message : std::as_const(messages)) {
        if (message.value(QStringLiteral("kind")).toString() == kEndSessions)
            handleOwnMessage(message);
        else
            emit relayed(message);
    }
}

void ClusterDirectory::handleOwnMessage(const QJsonObject& message)
{
    const QString name = message.value(QStringLiteral("name")).toString();
    // A message without a name is dropped, and so is one that arrives before join set the
    // registry.
    if (!m_sessions || name.isEmpty())
        return;
    // A line is logged only when some session actually closed.
    if (const int ended = m_sessions->closeAccount(name))
        LogInfo(QStringLiteral("%1 sessions of \"%2\" ended: its password changed or it was "
                               "frozen")
                    .arg(ended)
                    .arg(name));
}

// Static, so AccountStore can call it with only the database.
bool ClusterDirectory::endSessionsEverywhere(const ServerDatabase& database, const QString& name)
{
    const QJsonObject message{{QStringLiteral("kind"), kEndSessions},
                              {QStringLiteral("name"), name}};
    QSqlDatabase db = database.connection();
    QStringList servers;
    {
        DbTransaction transaction(db);
        QSqlQuery query(db);
        // Every listed server gets the message, this one included, along with servers that are
        // stale but not yet forgotten. This server closes its own sessions when its drainRelay
        // reads the row.
        query.prepare(QStringLiteral("SELECT id FROM servers"));
        if (!RunQuery(query))
            return false;
        while (query.next())
            servers.append(query.value(0).toString());
        query.prepare(QStringLiteral("INSERT INTO relay (server, body) VALUES (?, ?)"));
        for (const QString& server : std::as_const(servers)) {
            query.addBindValue(server);
            query.addBindValue(
                QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
            if (!RunQuery(query))
                return false;
        }
        // All rows are queued together; any failure returns false, and the caller logs it.
        if (!transaction.commit())
            return false;
    }
    // Notifications go out after the commit, so a receiver woken by one finds its row.
    if (database.isPostgres()) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT pg_notify(?, ?)"));
        for (const QString& server : std::as_const(servers)) {
            query.addBindValue(kChannel);
            query.addBindValue(server);
            RunQuery(query); // each server's regular look at its queue still finds it
        }
    }
    return true;
}

// After the database server dropped connections (a restart drops them all), the listening
// connection is opened afresh and the queue read: notifications sent meanwhile are gone. One
// dropped alone is not noticed; the regular look at the queue still delivers.
void ClusterDirectory::listenAgain()
{
    // The count is recorded first, so the next beat does not reconnect again for the same drop.
    m_reopenedSeen = m_database.reopenedConnections();
    if (!m_database.isPostgres())
        return;
    // The old connection is removed by name, and listen opens a new one under the same name.
    QSqlDatabase::removeDatabase(listenConnectionName());
    listen();
    // Reading the queue now delivers whatever arrived while no notification could be received.
    drainRelay();
}

QString ClusterDirectory::listenConnectionName() const
{
    // Including the server id keeps this connection's name apart from the shared connections'
    // names.
    return QStringLiteral("velamo-server-listen:%1").arg(m_serverId);
}

void ClusterDirectory::listen()
{
    if (!m_database.isPostgres())
        return;
    // A connection of its own, on which nothing else runs: a notification that arrives while
    // a query is under way on a shared connection could wait until the next one.
    QSqlDatabase db = AddDatabaseConnection(m_database.location(), listenConnectionName());
    // Without a working subscription, the poll timer alone delivers the queue, every 5000 ms on
    // PostgreSQL.
    if (!db.open() || !db.driver()->subscribeToNotification(kChannel)) {
        LogError(QStringLiteral("cannot listen for relayed messages (%1); looking every few "
                                "seconds instead")
                     .arg(db.lastError().text()));
        return;
    }
    connect(db.driver(), &QSqlDriver::notification, this,
            [this](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
                // Every server on the channel gets every notification; only one naming this server
                // starts a drain.
                if (payload.toString() == m_serverId)
                    drainRelay();
            });
}
