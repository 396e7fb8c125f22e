/*
 * Builds and runs the whole server. The constructor sizes every shared budget and registry from
 * the configuration. start brings the parts up in a fixed order: data folder and database, then
 * the portal routes sharing one PortalContext, then TLS and both HTTP listeners, then the message
 * server and admin endpoint, and last the cluster directory, whose address needs the bound UDP
 * port. stop closes the listeners and leaves the cluster, and pushFromAdmin carries admin pushes
 * over to the main thread.
 */
#include "VelamoServer.h"

#include "ClusterDirectory.h"
#include "InvitationPages.h"

#include "Portal.h"
#include "ServerLog.h"
#include "SyncUpload.h"

#include <QDir>
#include <QFile>

#include <future>

namespace {

// How long an admin push waits for the main thread before giving up with -1.
constexpr auto kAdminWait = std::chrono::seconds(5);

// Both HTTP listeners get the same limits, built from the one configuration.
HttpLimits httpLimitsOf(const ServerConfig& config)
{
    HttpLimits limits;
    limits.headTimeoutSecs = config.httpHeadTimeoutSecs;
    limits.connectionsPerAddress = config.httpConnectionsPerAddress;
    limits.connections = config.httpConnections;
    limits.maxUpload = config.maxHttpBody;
    limits.threads = config.httpThreads;
    limits.requestTimeoutSecs = config.httpRequestTimeoutSecs;
    limits.memoryPerAddress = config.httpMemoryPerAddress;
    limits.memory = config.httpMemory;
    return limits;
}

DatabaseLocation databaseOf(const ServerConfig& config, QString* error)
{
    DatabaseLocation location;
    // The failure is only recorded here, with a prefix; start() reports it, since the constructor
    // cannot fail.
    if (!config.databaseLocation(&location, error))
        *error = QStringLiteral("database: %1").arg(*error);
    return location;
}

bool readPem(const QString& path, QByteArray* pem, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *pem = file.readAll();
    return true;
}

// With a certificate and a key the portal serves HTTPS.
bool loadTls(const ServerConfig& config, HttpListener& portal, QString* error)
{
    // With no certificate configured the portal stays plain HTTP, and tlsKey is not read at all.
    if (config.tlsCertificate.isEmpty())
        return true;
    if (!HttpListener::tlsSupported()) {
        *error = QStringLiteral("this libmicrohttpd serves no TLS");
        return false;
    }
    QByteArray certificate;
    QByteArray key;
    // If either file fails, readPem has already set error, and setTls is never called.
    if (!readPem(config.tlsCertificate, &certificate, error) ||
        !readPem(config.tlsKey, &key, error))
        return false;
    portal.setTls(certificate, key);
    return true;
}

} // namespace

// m_databaseError is declared before m_database, so it already exists when databaseOf writes into
// it. Each RateBudget gets the same hourly figure for both of its arguments.
VelamoServer::VelamoServer(ServerConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)),
      m_database(databaseOf(m_config, &m_databaseError)),
      m_sessions(std::chrono::seconds(m_config.sessionTimeoutSecs), m_config.maxSessions,
                 std::chrono::seconds(m_config.sessionLifetimeSecs), m_config.sessionsPerAccount),
      m_documents(m_database), m_logins(m_config.loginBudget), m_uploads(m_config.decodeMemory),
      m_registrations(m_config.registrationsPerHour, m_config.registrationsPerHour),
      m_uploadsByAddress(double(m_config.uploadBytesPerAddressHour),
                         double(m_config.uploadBytesPerAddressHour)),
      m_uploadsByAccount(double(m_config.uploadBytesPerAccountHour),
                         double(m_config.uploadBytesPerAccountHour)),
      m_admin(m_config.dataDir, [this](const QString& to, const QString& text, const QString& url) {
          return pushFromAdmin(to, text, url);
      })
{
}

VelamoServer::~VelamoServer()
{
    stop();
}

bool VelamoServer::start(QString* error)
{
    // A bad database setting found during construction stops the start before anything is opened
    // or bound.
    if (!m_databaseError.isEmpty()) {
        *error = m_databaseError;
        return false;
    }
    if (!PrepareDataDir(m_config.dataDir, error) || !m_database.open(error))
        return false;
    PortalContext context{m_config,           m_database,        m_sessions, m_documents,
                          m_logins,           m_uploads,         m_links,    m_registrations,
                          m_uploadsByAddress, m_uploadsByAccount};
    AddPortalExchanges(m_portal, context);
    AddPortalPages(m_portal, context);
    m_invitations = std::make_unique<InvitationPortal>(context);
    // The invitation routes are added only after prepare and TLS loading have both succeeded.
    if (!m_invitations->prepare(error) || !loadTls(m_config, m_portal, error))
        return false;
    m_invitations->addTo(m_portal);
    AddShopPages(m_shop, m_config);
    // Limits are set before start, so they hold from the first connection.
    m_portal.setLimits(httpLimitsOf(m_config));
    m_shop.setLimits(httpLimitsOf(m_config));
    if (!m_portal.start(m_config.bindAddress, m_config.httpPort, error) ||
        !m_shop.start(m_config.bindAddress, m_config.shopPort, error))
        return false;
    // The session values handed to clients name the portal port actually bound.
    m_config.httpPort = m_portal.port();
    m_config.shopPort = m_shop.port();
    // The cluster directory and message server are made only now, when m_config already holds the
    // bound HTTP ports.
    m_cluster = std::make_unique<ClusterDirectory>(m_database);
    m_messages =
        std::make_unique<MessageServer>(m_config, m_database, m_sessions, *m_cluster, m_logins);
    m_messages->setIssuedLinks(&m_links);
    if (!m_messages->listen(error) || !m_admin.start(error))
        return false;
    m_config.udpPort = m_messages->udpPort();
    const QString address = QStringLiteral("%1:%2").arg(m_config.bindAddress).arg(udpPort());
    if (!m_cluster->join(m_sessions, address, error))
        return false;
    // The registry gets the directory only after the join succeeded; stop() clears it again before
    // leaving.
    m_sessions.setDirectory(m_cluster.get());
    LogInfo(QStringLiteral("listening on %1: udp %2, http %3, shop %4; portal %5")
                .arg(m_config.bindAddress)
                .arg(udpPort())
                .arg(httpPort())
                .arg(shopPort())
                .arg(m_config.portalUrl()));
    return true;
}

void VelamoServer::stop()
{
    // The port is read before stop(); a nonzero port tells whether this server's admin endpoint
    // ran.
    const bool adminRan = m_admin.port() != 0;
    m_admin.stop();
    m_portal.stop();
    m_shop.stop();
    m_sessions.setDirectory(nullptr);
    if (m_cluster)
        m_cluster->leave();
    if (!adminRan)
        return; // the files may belong to another server of the same folder
    QFile::remove(QDir(m_config.dataDir).filePath(QStringLiteral("admin.port")));
    QFile::remove(QDir(m_config.dataDir).filePath(QStringLiteral("admin.token")));
}

quint16 VelamoServer::udpPort() const
{
    return m_messages ? m_messages->udpPort() : 0;
}

int VelamoServer::pushFromAdmin(const QString& to, const QString& text, const QString& url)
{
    // Runs on an HTTP thread; the message server lives on the main thread.
    auto reached = std::make_shared<std::promise<int>>();
    std::future<int> result = reached->get_future();
    MessageServer* messages = m_messages.get();
    // The functor is queued to the message server's thread and runs there from that thread's event
    // loop.
    QMetaObject::invokeMethod(
        messages,
        [messages, reached, to, text, url] { reached->set_value(messages->push(to, text, url)); },
        Qt::QueuedConnection);
    // Returns -1 when the main thread did not answer within kAdminWait; the push may still run
    // later.
    if (result.wait_for(kAdminWait) != std::future_status::ready)
        return -1;
    return result.get();
}
