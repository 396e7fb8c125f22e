#pragma once

#include "ServerConfig.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <mutex>

// The addresses this server handed to members in pushes. The portal's link page forwards to
// these and to the server's own pages only, so nobody can borrow the portal's name to send a
// member elsewhere. The most recent ones are kept; safe to use from any thread.
class IssuedLinks
{
public:
    explicit IssuedLinks(qsizetype capacity = 1024) : m_capacity(capacity) {}

    void remember(const QString& url);
    bool contains(const QString& url) const;

private:
    mutable std::mutex m_mutex;
    QStringList m_order; // oldest first
    QSet<QString> m_links;
    qsizetype m_capacity;
};

// True when target is a page of this server's portal or shop.
bool IsOwnPage(const QUrl& target, const ServerConfig& config);
