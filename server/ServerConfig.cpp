#include "ServerConfig.h"

#include "base/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString ServerConfig::payloadKey() const
{
    return codecKey.isEmpty() ? Settings().codecKey : codecKey;
}

QString ServerConfig::portalUrl() const
{
    QString url = publicUrl;
    if (url.isEmpty()) {
        // A wildcard bind is no address a client can use; loopback is the honest guess.
        const bool wildcard =
            bindAddress == QLatin1String("0.0.0.0") || bindAddress == QLatin1String("::");
        const QString host = wildcard ? QStringLiteral("127.0.0.1") : bindAddress;
        const QString scheme =
            tlsCertificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
        url = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(httpPort);
    }
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString ServerConfig::defaultDataDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("velamo-server"));
}

namespace {

bool readPort(QSettings& conf, const char* key, quint16& port, QString* error)
{
    if (!conf.contains(QLatin1String(key)))
        return true;
    bool ok = false;
    const uint value = conf.value(QLatin1String(key)).toString().toUInt(&ok);
    if (!ok || value > 65535) {
        *error = QStringLiteral("server.conf: %1 is not a port").arg(QLatin1String(key));
        return false;
    }
    port = static_cast<quint16>(value);
    return true;
}

bool readInt(QSettings& conf, const char* key, int& target, QString* error)
{
    if (!conf.contains(QLatin1String(key)))
        return true;
    bool ok = false;
    const int value = conf.value(QLatin1String(key)).toString().toInt(&ok);
    if (!ok || value <= 0) {
        *error = QStringLiteral("server.conf: %1 is not a positive number").arg(QLatin1String(key));
        return false;
    }
    target = value;
    return true;
}

bool readSize(QSettings& conf, const char* key, qsizetype& target, QString* error)
{
    if (!conf.contains(QLatin1String(key)))
        return true;
    bool ok = false;
    const qlonglong value = conf.value(QLatin1String(key)).toString().toLongLong(&ok);
    if (!ok || value <= 0) {
        *error = QStringLiteral("server.conf: %1 is not a positive number").arg(QLatin1String(key));
        return false;
    }
    target = qsizetype(value);
    return true;
}

void readText(QSettings& conf, const char* key, QString& target)
{
    target = conf.value(QLatin1String(key), target).toString().trimmed();
}

} // namespace

bool ApplyServerConf(ServerConfig& config, QString* error)
{
    const QString path = QDir(config.dataDir).filePath(QStringLiteral("server.conf"));
    if (!QFileInfo::exists(path))
        return true;
    QSettings conf(path, QSettings::IniFormat);
    conf.beginGroup(QStringLiteral("server"));
    readText(conf, "database", config.database);
    readText(conf, "bind", config.bindAddress);
    readText(conf, "public-url", config.publicUrl);
    readText(conf, "tls-cert", config.tlsCertificate);
    readText(conf, "tls-key", config.tlsKey);
    readText(conf, "min-version", config.minToolVersion);
    readText(conf, "heartbeat-rule", config.heartbeatRule);
    readText(conf, "news", config.news);
    readText(conf, "codec-key", config.codecKey);
    return readPort(conf, "udp-port", config.udpPort, error) &&
           readPort(conf, "http-port", config.httpPort, error) &&
           readPort(conf, "shop-port", config.shopPort, error) &&
           readInt(conf, "session-timeout", config.sessionTimeoutSecs, error) &&
           readInt(conf, "session-lifetime", config.sessionLifetimeSecs, error) &&
           readInt(conf, "max-sessions", config.maxSessions, error) &&
           readInt(conf, "max-peers", config.maxPeers, error) &&
           readInt(conf, "max-peers-per-address", config.maxPeersPerAddress, error) &&
           readInt(conf, "sessions-per-account", config.sessionsPerAccount, error) &&
           readInt(conf, "max-handshakes", config.maxHandshakes, error) &&
           readInt(conf, "handshakes-per-address", config.handshakesPerAddress, error) &&
           readInt(conf, "handshake-lifetime", config.handshakeLifetimeSecs, error) &&
           readInt(conf, "login-burst", config.loginBudget.burst, error) &&
           readInt(conf, "login-per-minute", config.loginBudget.perMinute, error) &&
           readInt(conf, "login-failures", config.loginBudget.failuresBeforeWait, error) &&
           readInt(conf, "login-queue", config.loginBudget.maxQueued, error) &&
           readSize(conf, "document-limit", config.maxDocumentBytes, error) &&
           readSize(conf, "decode-memory", config.decodeMemory, error) &&
           readInt(conf, "registrations-per-hour", config.registrationsPerHour, error) &&
           readSize(conf, "upload-per-address-hour", config.uploadBytesPerAddressHour, error) &&
           readSize(conf, "upload-per-account-hour", config.uploadBytesPerAccountHour, error) &&
           readSize(conf, "min-free-space", config.minFreeSpace, error) &&
           readInt(conf, "http-head-timeout", config.httpHeadTimeoutSecs, error) &&
           readInt(conf, "http-connections-per-address", config.httpConnectionsPerAddress, error) &&
           readInt(conf, "http-connections", config.httpConnections, error) &&
           readInt(conf, "http-threads", config.httpThreads, error) &&
           readInt(conf, "http-request-timeout", config.httpRequestTimeoutSecs, error) &&
           readSize(conf, "http-memory-per-address", config.httpMemoryPerAddress, error) &&
           readSize(conf, "http-memory", config.httpMemory, error);
}
