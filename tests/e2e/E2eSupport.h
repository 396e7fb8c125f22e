#pragma once

#include "Dispatcher.h"
#include "HtepMessage.h"
#include "Rudp.h"
#include "VelamoServer.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>

// A velamo-server started in this process on free loopback ports with a temporary data
// folder, and the client settings pointed at it.
struct TestServer
{
    QTemporaryDir dir;
    std::unique_ptr<VelamoServer> server;

    // Starts the server; adjust changes the configuration first. Accounts: demo/demo (上海),
    // "li ming"/secret (北京), frozen/frozen (frozen).
    bool start(const std::function<void(ServerConfig&)>& adjust = {});
    // Points the client settings (UDP server, portal, shop) at this server.
    void useFromClient() const;
};

// One client as the program runs it: the real transport and dispatcher, every message the
// dispatcher hands up kept in arrival order.
class TestClient : public QObject
{
    Q_OBJECT

public:
    TestClient();

    TDataModuleRudp transport;
    TMessageDispatcher dispatcher{transport};
    QList<TXMLClientReceive> received;
    QString cid;

    // Sends a request built while SessionCid is this client's cid (builders read it).
    void send(const std::function<QString()>& build);
    // The last message with cmd, if any.
    std::optional<TXMLClientReceive> last(const QString& cmd) const;
    int count(const QString& cmd) const;
    // Logs in over UDP and waits for the answer; returns its res.
    QString login(const QString& name, const QString& password);

private:
    void keep(const TXMLClientReceive& message) { received.append(message); }
};
