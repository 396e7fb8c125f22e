#pragma once

#include "DatabaseLocation.h"

#include <QString>
#include <QStringList>

// The cost of a new password hash (Argon2id): at or above OWASP's recommendation of 19 MiB,
// two passes, one lane. Each hash keeps its own parameters, so raising them is safe; older
// hashes are replaced at the member's next login.
struct PasswordCost
{
    int memoryKiB = 19 * 1024;
    int passes = 2;
    int lanes = 1;
};

// How much password checking one source may ask for. Every check costs a hash that keeps a
// core busy on purpose, so a source gets a burst of attempts and then a steady rate; an
// account that keeps failing from one address is slowed down there alone; and the queue of
// hashes has an end, beyond which a login is answered "busy" at once.
struct LoginBudget
{
    // Only failed passwords spend the budget (a check under way holds one attempt of it until
    // its password matched): members behind one NAT address never use it up by logging in.
    int burst = 20;             // failed attempts a source may make at once
    int perMinute = 20;         // failed attempts a source regains per minute
    int failuresBeforeWait = 3; // failures of one account from one address before it waits
    int maxQueued = 256;        // checks waiting or running on the pool
};

// Everything the running server is told: where it keeps its data, where it listens and the
// operator's choices. Each value has a default; server.conf in the data folder ([server] group,
// keys named like the options) overrides the defaults and the command line overrides both.
struct ServerConfig
{
    QString dataDir;
    // Empty: the SQLite file velamo-server.db in the data folder; else a file or a
    // postgresql:// URL (DatabaseLocation::parse).
    QString database;
    QString bindAddress = QStringLiteral("127.0.0.1");
    quint16 udpPort = 9081;
    quint16 httpPort = 9080;
    quint16 shopPort = 9082;
    // The portal address as clients reach it (syn_set and syn_get point there). Empty: built
    // from the bind address and the HTTP port.
    QString publicUrl;
    // PEM files of the portal's certificate chain and private key: with both the portal
    // serves HTTPS itself (the shop stays plain HTTP). Empty: plain HTTP.
    QString tlsCertificate;
    QString tlsKey;
    // LOGIN with an older tool_version is answered with the update action.
    QString minToolVersion = QStringLiteral("2.00");
    // A session that sends nothing for this long is dropped.
    int sessionTimeoutSecs = 120;
    // A session ends this long after its login, however busy it is.
    int sessionLifetimeSecs = 7 * 24 * 3600;
    // HEART_BEAT_RESP carries this rule ("period|reserved|reserved") when it is not empty.
    QString heartbeatRule;
    // The reply of /cli/news.php ("width=...\theight=...\turl=..."); empty means no news.
    QString news;
    // Limits that keep one client from exhausting the server.
    int maxSessions = 10000;
    // One account's sessions at this server: a new login ends the oldest beyond them.
    int sessionsPerAccount = 8;
    int maxPeers = 20000;
    // Established transport peers (a login succeeded over them) of one source address: a NAT's
    // address carries many members.
    int maxPeersPerAddress = 1024;
    // Transport peers that shook hands and have not logged in yet, in all and of one address;
    // they are forgotten after a few seconds, and never take an established peer's place.
    int maxHandshakes = 4096;
    int handshakesPerAddress = 32;
    int handshakeLifetimeSecs = 10;
    int maxQueuePerPeer = 64;
    LoginBudget loginBudget;
    qsizetype maxHttpBody = 32 * 1024 * 1024;
    // The largest sync document one account may post, decoded, and the decoded text all posts
    // being received at once may hold together.
    qsizetype maxDocumentBytes = 16 * 1024 * 1024;
    qsizetype decodeMemory = 64 * 1024 * 1024;
    // What strangers with free accounts may add: accounts registered from one address per hour,
    // bytes of documents stored from one address and for one account per hour, and the free
    // space below which the data folder's disk takes no more documents.
    int registrationsPerHour = 20;
    qsizetype uploadBytesPerAddressHour = qsizetype(512) * 1024 * 1024;
    qsizetype uploadBytesPerAccountHour = qsizetype(64) * 1024 * 1024;
    qsizetype minFreeSpace = qsizetype(1024) * 1024 * 1024;
    // The portal's defence against slow clients: the seconds a request head may take, the
    // connections one address and all may hold open, and the threads that serve them all.
    int httpHeadTimeoutSecs = 10;
    int httpConnectionsPerAddress = 32;
    int httpConnections = 1000;
    int httpThreads = 4;
    // The whole of one request (head, body, answer), and the memory bodies held whole and
    // answers not yet read may take, per address and in all.
    int httpRequestTimeoutSecs = 120;
    qsizetype httpMemoryPerAddress = 64 * 1024 * 1024;
    qsizetype httpMemory = 256 * 1024 * 1024;
    // The payload codec key shared with the clients; empty takes the compiled-in key.
    QString codecKey;
    PasswordCost passwordCost;

    // The portal's own base URL without a trailing slash.
    QString portalUrl() const;

    // The key the server packs and unpacks payloads with (codecKey, or the compiled-in key).
    QString payloadKey() const;

    // What database names, read against the data folder; false with a reason when malformed.
    bool databaseLocation(DatabaseLocation* location, QString* error) const
    {
        return DatabaseLocation::parse(database, dataDir, location, error);
    }

    // The default data folder: the per-user data folder of velamo-server.
    static QString defaultDataDir();
};

// Reads server.conf of config.dataDir ([server] group) over config; missing keys keep their
// value. Returns false with a reason when a value is malformed.
bool ApplyServerConf(ServerConfig& config, QString* error);
