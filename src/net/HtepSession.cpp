/*
 * Keeps one process-wide set of session values behind a single mutex. Every getter and setter goes
 * through readField or writeField, which take the lock and reach the field through a pointer to a
 * Session member, so a read returns a copy made under the lock. ClearSession assigns an empty
 * Session under the same lock, which empties every value at once.
 */
#include "net/HtepSession.h"

#include <QMutex>

namespace {

struct Session
{
    QString cid;
    QString userName;
    QString password;
    QString location;
    QString nickname;
    QString syncSetUrl;
    QString syncGetUrl;
};

QMutex sessionMutex;
Session session;

// The pointer to member lets one locked helper serve all seven fields; the copy is made before the
// lock is released.
QString readField(QString Session::*field)
{
    QMutexLocker lock(&sessionMutex);
    return session.*field;
}

void writeField(QString Session::*field, const QString& value)
{
    QMutexLocker lock(&sessionMutex);
    session.*field = value;
}

} // namespace

QString SessionCid()
{
    return readField(&Session::cid);
}
void SetSessionCid(const QString& cid)
{
    writeField(&Session::cid, cid);
}

QString SessionUserName()
{
    return readField(&Session::userName);
}
void SetSessionUserName(const QString& userName)
{
    writeField(&Session::userName, userName);
}

QString SessionPassword()
{
    return readField(&Session::password);
}
void SetSessionPassword(const QString& password)
{
    writeField(&Session::password, password);
}

QString SessionLocation()
{
    return readField(&Session::location);
}
void SetSessionLocation(const QString& location)
{
    writeField(&Session::location, location);
}

QString SessionNickname()
{
    return readField(&Session::nickname);
}
void SetSessionNickname(const QString& nickname)
{
    writeField(&Session::nickname, nickname);
}

QString SyncSetUrl()
{
    return readField(&Session::syncSetUrl);
}
void SetSyncSetUrl(const QString& url)
{
    writeField(&Session::syncSetUrl, url);
}

QString SyncGetUrl()
{
    return readField(&Session::syncGetUrl);
}
void SetSyncGetUrl(const QString& url)
{
    writeField(&Session::syncGetUrl, url);
}

void ClearSession()
{
    QMutexLocker lock(&sessionMutex);
    session = Session{};
}
