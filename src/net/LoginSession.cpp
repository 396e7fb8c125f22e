/*
 * Holds the values of one login behind the object's own mutex. Each accessor passes its member to
 * read or write, so every copy in or out is made while the lock is held.
 */
#include "net/LoginSession.h"

// The field arrives by reference, so the returned copy is taken under the lock; the caller keeps
// its own value even if the member changes afterwards.
QString LoginSession::read(const QString& field) const
{
    QMutexLocker lock(&m_mutex);
    return field;
}

void LoginSession::write(QString& field, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    field = value;
}

QString LoginSession::cid() const
{
    return read(m_cid);
}
void LoginSession::setCid(const QString& cid)
{
    write(m_cid, cid);
}

QString LoginSession::userName() const
{
    return read(m_userName);
}
void LoginSession::setUserName(const QString& userName)
{
    write(m_userName, userName);
}

QString LoginSession::password() const
{
    return read(m_password);
}
void LoginSession::setPassword(const QString& password)
{
    write(m_password, password);
}

QString LoginSession::location() const
{
    return read(m_location);
}
void LoginSession::setLocation(const QString& location)
{
    write(m_location, location);
}

QString LoginSession::nickname() const
{
    return read(m_nickname);
}
void LoginSession::setNickname(const QString& nickname)
{
    write(m_nickname, nickname);
}

QString LoginSession::syncSetUrl() const
{
    return read(m_syncSetUrl);
}
void LoginSession::setSyncSetUrl(const QString& url)
{
    write(m_syncSetUrl, url);
}

QString LoginSession::syncGetUrl() const
{
    return read(m_syncGetUrl);
}
void LoginSession::setSyncGetUrl(const QString& url)
{
    write(m_syncGetUrl, url);
}
