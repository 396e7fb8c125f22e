/*
 * Keeps the links handed out in pushes as a set bounded by m_capacity, each stored in one
 * normalized spelling and guarded by m_mutex. IsOwnPage judges a target by scheme, user info, host
 * and port against the portal's address.
 */
#include "IssuedLinks.h"

namespace {

// One spelling per address, so a link matches however its escapes were written.
QString normalized(const QString& url)
{
    return QUrl(url, QUrl::TolerantMode)
        .adjusted(QUrl::NormalizePathSegments)
        .toString(QUrl::FullyEncoded);
}

} // namespace

void IssuedLinks::remember(const QString& url)
{
    const QString link = normalized(url);
    if (link.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    if (m_links.contains(link))
        return;
    m_links.insert(link);
    m_order.append(link);
    // Once a link is added past the capacity, the oldest goes. With the default 1024, the 1025th
    // link evicts the first one remembered.
    while (m_order.size() > m_capacity)
        m_links.remove(m_order.takeFirst());
}

bool IssuedLinks::contains(const QString& url) const
{
    const QString link = normalized(url);
    std::lock_guard lock(m_mutex);
    return m_links.contains(link);
}

bool IsOwnPage(const QUrl& target, const ServerConfig& config)
{
    const QUrl portal(config.portalUrl());
    if (target.scheme() != portal.scheme() || !target.userInfo().isEmpty() ||
        target.host().compare(portal.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int defaultPort = portal.scheme() == QLatin1String("https") ? 443 : 80;
    const int port = target.port(defaultPort);
    return port == portal.port(defaultPort) || port == config.shopPort;
}
