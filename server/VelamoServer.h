#pragma once

#include "AdminEndpoint.h"
#include "DocumentStore.h"
#include "HttpListener.h"
#include "IssuedLinks.h"
#include "LoginGate.h"
#include "MessageServer.h"
#include "ServerConfig.h"
#include "ServerDatabase.h"
#include "SessionRegistry.h"
#include "SyncUpload.h"

#include <QObject>

#include <memory>

class ClusterDirectory;
class InvitationPortal;

// The whole companion server in one object: database, sessions, the message server on UDP,
// the portal and the shop on HTTP and the admin endpoint. Tests and the benchmark start it
// in-process; main() starts it for real. Lives on the thread that runs its event loop.
class VelamoServer : public QObject
{
    Q_OBJECT

public:
    explicit VelamoServer(ServerConfig config, QObject* parent = nullptr);
    ~VelamoServer() override;

    // Opens the database and binds every listener (port 0 picks a free one); false with a
    // reason on the first failure.
    bool start(QString* error);
    void stop();

    quint16 udpPort() const;
    quint16 httpPort() const { return m_portal.port(); }
    quint16 shopPort() const { return m_shop.port(); }
    const ServerConfig& config() const { return m_config; }

    AccountStore accounts() const { return AccountStore(m_database, m_config.passwordCost); }
    SessionRegistry& sessions() { return m_sessions; }
    const ServerDatabase& database() const { return m_database; }
    DocumentStore& documents() { return m_documents; }
    MessageServer* messages() { return m_messages.get(); }
    ClusterDirectory* cluster() { return m_cluster.get(); }

private:
    int pushFromAdmin(const QString& to, const QString& text, const QString& url);

    ServerConfig m_config;
    QString m_databaseError; // a malformed database setting, reported by start()
    ServerDatabase m_database;
    SessionRegistry m_sessions;
    DocumentStore m_documents;
    LoginGate m_logins;
    DecodeBudget m_uploads;
    RateBudget m_registrations;
    RateBudget m_uploadsByAddress;
    RateBudget m_uploadsByAccount;
    IssuedLinks m_links;
    HttpListener m_portal;
    HttpListener m_shop;
    AdminEndpoint m_admin;
    std::unique_ptr<ClusterDirectory> m_cluster;
    std::unique_ptr<MessageServer> m_messages;
    std::unique_ptr<InvitationPortal> m_invitations;
};
