#pragma once

#include "ServerConfig.h"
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
    QString kdf; // "argon2id" (hash is its encoded form) or "pbkdf2-sha256"
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
    bool frozen = false;
    QString location;
};

// Salted PBKDF2 (SHA-256) of a password, as the first servers stored them. Pure, so it may run
// on any thread.
QByteArray HashPassword(const QString& password, const QByteArray& salt, int iterations);

// The Argon2id hash of a password with a new salt, in the encoded form that carries its
// parameters ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"); empty when hashing failed.
QByteArray HashPasswordArgon2id(const QString& password, const PasswordCost& cost);

// True when password matches the stored hash (constant-time comparison), whatever its scheme.
bool PasswordMatches(const QString& password, const StoredPassword& stored);

// True when the stored hash is weaker than a new one would be (an older scheme or cost).
bool NeedsRehash(const StoredPassword& stored, const PasswordCost& cost);

// Accounts and profiles. Every value is bound; passwords are never stored or logged in the
// clear.
class AccountStore
{
public:
    explicit AccountStore(const ServerDatabase& db, PasswordCost cost = {});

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
    // Replaces the hash the member just logged in with (old) by a new one of the same password;
    // Missing when the password changed meanwhile.
    Result rehash(const QString& name, const QString& password, const StoredPassword& old);

    // Whether an account of name exists; nothing when the database failed.
    std::optional<bool> exists(const QString& name) const;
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
    void endSessions(const QString& name) const;
    // A new hash of password for name; replacing names the hash it may replace (none: any).
    Result storeHash(const QString& name, const QString& password, const StoredPassword* replacing);

    const ServerDatabase& m_db;
    PasswordCost m_cost;
};
