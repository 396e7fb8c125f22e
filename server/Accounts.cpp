#include "Accounts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMaxProfileField = 200;

QByteArray newSalt()
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

// A null QString binds as SQL NULL; the columns hold empty text instead.
QString clipped(const QString& text)
{
    const QString value = text.left(kMaxProfileField);
    return value.isNull() ? QStringLiteral("") : value;
}

// Whether the account exists; nothing when the database failed.
std::optional<bool> accountExists(QSqlDatabase db, const QString& name)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM accounts WHERE name = ?"));
    query.addBindValue(name);
    if (!RunQuery(query))
        return std::nullopt;
    return query.next();
}

} // namespace

QByteArray HashPassword(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

bool PasswordMatches(const QString& password, const StoredPassword& stored)
{
    const QByteArray candidate = HashPassword(password, stored.salt, stored.iterations);
    if (candidate.size() != stored.hash.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ stored.hash[i]);
    return difference == 0;
}

AccountStore::AccountStore(const ServerDatabase& db, int iterations)
    : m_db(db), m_iterations(iterations)
{
}

bool AccountStore::validName(const QString& name)
{
    if (name.isEmpty() || name.size() > 32 || name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('|'))
            return false;
    }
    return true;
}

bool AccountStore::validPassword(const QString& password)
{
    // The message reader trims every value, so blanks at the ends could never match.
    return !password.isEmpty() && password.size() <= 64 && password.trimmed() == password;
}

AccountStore::Result AccountStore::addUser(const QString& name, const QString& password,
                                           const QString& location)
{
    if (!validName(name) || !validPassword(password) || location.size() > kMaxProfileField)
        return Result::Invalid;
    QSqlDatabase db = m_db.connection();
    DbTransaction transaction(db);
    const auto exists = accountExists(db, name);
    if (!exists)
        return Result::Failed;
    if (*exists)
        return Result::Exists;
    const QByteArray salt = newSalt();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO accounts (name, salt, hash, iterations, location, "
                                 "frozen, created) VALUES (?, ?, ?, ?, ?, 0, ?)"));
    query.addBindValue(name);
    query.addBindValue(salt);
    query.addBindValue(HashPassword(password, salt, m_iterations));
    query.addBindValue(m_iterations);
    query.addBindValue(clipped(location));
    query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!RunQuery(query))
        return Result::Failed;
    query.prepare(QStringLiteral("INSERT INTO profiles (name, nickname) VALUES (?, ?)"));
    query.addBindValue(name);
    query.addBindValue(name);
    if (!RunQuery(query))
        return Result::Failed;
    return transaction.commit() ? Result::Ok : Result::Failed;
}

AccountStore::Result AccountStore::setPassword(const QString& name, const QString& password)
{
    if (!validPassword(password))
        return Result::Invalid;
    const QByteArray salt = newSalt();
    QSqlQuery query(m_db.connection());
    query.prepare(
        QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE name = ?"));
    query.addBindValue(salt);
    query.addBindValue(HashPassword(password, salt, m_iterations));
    query.addBindValue(m_iterations);
    query.addBindValue(name);
    if (!RunQuery(query))
        return Result::Failed;
    return query.numRowsAffected() == 1 ? Result::Ok : Result::Missing;
}

AccountStore::Result AccountStore::setFrozen(const QString& name, bool frozen)
{
    QSqlQuery query(m_db.connection());
    query.prepare(QStringLiteral("UPDATE accounts SET frozen = ? WHERE name = ?"));
    query.addBindValue(frozen ? 1 : 0);
    query.addBindValue(name);
    if (!RunQuery(query))
        return Result::Failed;
    return query.numRowsAffected() == 1 ? Result::Ok : Result::Missing;
}

DbLookup<StoredPassword> AccountStore::storedPassword(const QString& name) const
{
    QSqlQuery query(m_db.connection());
    query.prepare(QStringLiteral(
        "SELECT salt, hash, iterations, frozen, location FROM accounts WHERE name = ?"));
    query.addBindValue(name);
    if (!RunQuery(query))
        return DbLookup<StoredPassword>::failure();
    if (!query.next())
        return {};
    StoredPassword stored;
    stored.salt = query.value(0).toByteArray();
    stored.hash = query.value(1).toByteArray();
    stored.iterations = query.value(2).toInt();
    stored.frozen = query.value(3).toInt() != 0;
    stored.location = query.value(4).toString();
    return {stored};
}

DbLookup<Profile> AccountStore::profile(const QString& name) const
{
    QSqlQuery query(m_db.connection());
    query.prepare(QStringLiteral(
        "SELECT p.nickname, p.gender, p.iconid, a.location, p.email, p.qq, p.msn, p.bday, p.site "
        "FROM accounts a LEFT JOIN profiles p ON p.name = a.name WHERE a.name = ?"));
    query.addBindValue(name);
    if (!RunQuery(query))
        return DbLookup<Profile>::failure();
    if (!query.next())
        return {};
    Profile p;
    p.name = name;
    p.nickname = query.value(0).toString();
    p.gender = query.value(1).toString();
    p.iconid = query.value(2).toString();
    p.location = query.value(3).toString();
    p.email = query.value(4).toString();
    p.qq = query.value(5).toString();
    p.msn = query.value(6).toString();
    p.bday = query.value(7).toString();
    p.site = query.value(8).toString();
    return {p};
}

AccountStore::Result AccountStore::saveProfile(const Profile& p)
{
    QSqlDatabase db = m_db.connection();
    DbTransaction transaction(db);
    const auto exists = accountExists(db, p.name);
    if (!exists)
        return Result::Failed;
    if (!*exists)
        return Result::Missing;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO profiles (name, nickname, gender, iconid, email, qq, msn, bday, "
        "site) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QString& value :
         {p.name, p.nickname, p.gender, p.iconid, p.email, p.qq, p.msn, p.bday, p.site})
        query.addBindValue(clipped(value));
    if (!RunQuery(query))
        return Result::Failed;
    query.prepare(QStringLiteral("UPDATE accounts SET location = ? WHERE name = ?"));
    query.addBindValue(clipped(p.location));
    query.addBindValue(p.name);
    if (!RunQuery(query))
        return Result::Failed;
    return transaction.commit() ? Result::Ok : Result::Failed;
}
