#include "base/LocalAddress.h"

#include <QNetworkInterface>

namespace {

QString firstIpv4(const QList<QHostAddress>& addresses, bool skipLoopback)
{
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (skipLoopback && address.isLoopback())
            continue;
        return address.toString();
    }
    return QString();
}

} // namespace

QString LocalIpOf(const QList<QHostAddress>& addresses)
{
    QString ip = firstIpv4(addresses, true);
    if (ip.isEmpty())
        ip = firstIpv4(addresses, false);
    return ip.isEmpty() ? QStringLiteral("getHostName failed") : ip;
}

// Read from the interfaces, once: a host-name lookup could hold the GUI thread for seconds.
QString GetLocalIp()
{
    static const QString ip = LocalIpOf(QNetworkInterface::allAddresses());
    return ip;
}
