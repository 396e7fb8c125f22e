#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// The host's first IPv4 address in dotted decimal, read once from the network interfaces
// (a non-loopback one when there is one), or an error text that callers pass on unchanged.
QString GetLocalIp();
// The choice GetLocalIp makes among the given addresses.
QString LocalIpOf(const QList<QHostAddress>& addresses);
