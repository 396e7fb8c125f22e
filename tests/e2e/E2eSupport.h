#pragma once

#include "VelamoServer.h"
#include "net/Dispatcher.h"
#include "net/LoginSession.h"
#include "net/Rudp.h"
#include "protocol/HtepMessage.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

// The database a test server runs on. By default SQLite in the server's data folder; when the
// test runs on PostgreSQL (VELAMO_TEST_ENGINE=postgresql) a new database of the cluster that
// VELAMO_TEST_POSTGRES names (scripts/test starts one), dropped when the test is done.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static bool onPostgres();
    // What ServerConfig::database takes: empty for SQLite, the new database's URL otherwise.
    const QString& setting() const { return m_url; }

private:
    QString m_name;
    QString m_url;
};

// A velamo-server started in this process on free loopback ports with a temporary data
// folder, and the client settings pointed at it.
struct TestServer
{
    QTemporaryDir dir;
    TestDatabase database;
    std::unique_ptr<VelamoServer> server;

    // A connection of its own to the server's database, for a test that changes it behind the
    // server's back.
    QSqlDatabase sideConnection() const;

    // Starts the server; adjust changes the configuration first. Accounts: demo/demo (上海),
    // "li ming"/secret (北京), frozen/frozen (frozen).
    bool start(const std::function<void(ServerConfig&)>& adjust = {});
    // Points the client settings (UDP server, portal, shop) at this server.
    void useFromClient() const;
};

// Every line the server logs (in this process) while it lives, quiet or not.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines that contain part.
    int count(const QByteArray& part) const;

private:
    mutable QMutex m_mutex;
    QByteArrayList m_lines;
};

// One client as the program runs it: the real transport and dispatcher, every message the
// dispatcher hands up kept in arrival order.
class TestClient : public QObject
{
    Q_OBJECT

public:
    TestClient();

    LoginSession session;
    TDataModuleRudp transport;
    TMessageDispatcher dispatcher{transport, session};
    QList<TXMLClientReceive> received;
    QString cid;

    // Sends the request build makes with this client's cid.
    void send(const std::function<TXMLClientSend(const QString& cid)>& build);
    // The last message with cmd, if any.
    std::optional<TXMLClientReceive> last(const QString& cmd) const;
    int count(const QString& cmd) const;
    // Logs in over UDP and waits for the answer; returns its res.
    QString login(const QString& name, const QString& password);

private:
    void keep(const TXMLClientReceive& message) { received.append(message); }
};
