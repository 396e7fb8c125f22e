#pragma once

#include <QMutex>
#include <QString>

// The values of one login: the login window fills them in, and the dispatcher, the main
// window, the community windows and the sync flows read the session they are handed. The
// program keeps one for its run (main() owns it); tests make as many as they need. Each
// access takes a lock, so a read from any thread is safe.
class LoginSession
{
public:
    LoginSession() = default;
    LoginSession(const LoginSession&) = delete;
    LoginSession& operator=(const LoginSession&) = delete;

    // The customer id the server gave the session; empty before login.
    QString cid() const;
    void setCid(const QString& cid);

    // The user name exactly as typed (not trimmed).
    QString userName() const;
    void setUserName(const QString& userName);

    // The password as typed, kept only for the automatic re-login when the server has lost
    // the session.
    QString password() const;
    void setPassword(const QString& password);

    // The user's region from LOGIN_RESP.
    QString location() const;
    void setLocation(const QString& location);

    // The nickname from USER_GET_INFO_RESP / USER_SET_INFO_RESP.
    QString nickname() const;
    void setNickname(const QString& nickname);

    // Where the sync document is uploaded (syn_set of LOGIN_RESP) and fetched (syn_get).
    QString syncSetUrl() const;
    void setSyncSetUrl(const QString& url);
    QString syncGetUrl() const;
    void setSyncGetUrl(const QString& url);

private:
    QString read(const QString& field) const;
    void write(QString& field, const QString& value);

    mutable QMutex m_mutex;
    QString m_cid;
    QString m_userName;
    QString m_password;
    QString m_location;
    QString m_nickname;
    QString m_syncSetUrl;
    QString m_syncGetUrl;
};
