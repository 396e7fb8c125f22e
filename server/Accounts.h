#pragma once

#include "ServerDatabase.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One member profile as USER_GET_INFO_RESP carries it.
struct Profile
{
    QString name;
    QString nickname;
    QString gender = QStringLiteral("0");
    QString iconid = QStringLiteral("0");
    QString location;
    QString email;
    QString qq;
    QString msn;
    QString bday;
    QString site;
};

// What is needed to check a password away from the database thread.
struct StoredPassword
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
    bool frozen = false;
    QString location;
};

// Salted PBKDF2 (SHA-256) of a password. Pure, so it may run on any thread.
QByteArray HashPassword(const QString& password, const QByteArray& salt, int iterations);

// True when password matches the stored hash (constant-time comparison).
bool PasswordMatches(const QString& password, const StoredPassword& stored);

// Accounts and profiles. Every value is bound; passwords are never stored or logged in the
// clear.
class AccountStore
{
public:
    explicit AccountStore(const ServerDatabase& db, int iterations = 20000);

    enum class Result
    {
        Ok,
        Exists,
        Missing,
        Invalid,
        Failed
    };

    Result addUser(const QString& name, const QString& password, const QString& location);
    Result setPassword(const QString& name, const QString& password);
    Result setFrozen(const QString& name, bool frozen);

    DbLookup<StoredPassword> storedPassword(const QString& name) const;
    DbLookup<Profile> profile(const QString& name) const;
    // Saves the profile of an existing account; its location becomes the account's region.
    Result saveProfile(const Profile& profile);

    // Names are 1..32 characters without control characters or "|" (the online list's
    // separator); passwords 1..64 characters; neither has blanks at its ends (the message
    // reader trims them away).
    static bool validName(const QString& name);
    static bool validPassword(const QString& password);

private:
    const ServerDatabase& m_db;
    int m_iterations;
};
