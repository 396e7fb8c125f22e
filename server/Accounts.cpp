/*
 * Keeps member accounts and their profiles in the server database, and hashes and checks their
 * passwords. New hashes are Argon2id in the encoded form, stored with an empty salt column. Older
 * PBKDF2 rows are still checked by PasswordMatches, and NeedsRehash tells a caller when a login
 * should be followed by rehash. Writes that check before inserting, or touch two tables, run
 * inside one DbTransaction. setPassword and a freeze then call endSessions, which queues an
 * end-sessions message for every listed server through ClusterDirectory.
 */
#include "Accounts.h"

#include "ClusterDirectory.h"
#include "ServerLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <argon2.h>

namespace {

// Salt and raw hash sizes are in bytes; the hash size is also the PBKDF2 key length. The profile
// cap is in characters and applies to each stored profile text.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMaxProfileField = 200;
const QString kArgon2id = QStringLiteral("argon2id");

// 16 bytes from the system random source; only the Argon2id path uses it.
QByteArray newSalt()
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

// A null QString binds as SQL NULL; the columns hold empty text instead.
QString clipped(const QString& text)
{
    // Text longer than 200 characters is cut, not refused; addUser refuses a longer location
    // before it gets here.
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

// The same salt and iteration count always give the same 32-byte key, which is how PasswordMatches
// checks the older rows.
QByteArray HashPassword(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

QByteArray HashPasswordArgon2id(const QString& password, const PasswordCost& cost)
{
    const QByteArray salt = newSalt();
    const QByteArray secret = password.toUtf8();
    // The buffer is sized by the library for these costs and sizes, with room for the terminating
    // NUL.
    const size_t length =
        argon2_encodedlen(uint32_t(cost.passes), uint32_t(cost.memoryKiB), uint32_t(cost.lanes),
                          kSaltBytes, kHashBytes, Argon2_id);
    QByteArray encoded(qsizetype(length), '\0');
    const int result =
        argon2id_hash_encoded(uint32_t(cost.passes), uint32_t(cost.memoryKiB), uint32_t(cost.lanes),
                              secret.constData(), size_t(secret.size()), salt.constData(),
                              size_t(salt.size()), kHashBytes, encoded.data(), length);
    // Any argon2 error, such as a cost outside the library's limits, gives an empty array, which
    // callers turn into Result::Failed.
    if (result != ARGON2_OK)
        return {};
    // The text written can be shorter than the buffer; cutting at the first NUL keeps only the
    // encoded string, so stored hashes carry no trailing zero bytes.
    encoded.truncate(qstrlen(encoded.constData()));
    return encoded;
}

bool NeedsRehash(const StoredPassword& stored, const PasswordCost& cost)
{
    // Any other scheme, PBKDF2 included, always needs a new hash.
    if (stored.kdf != kArgon2id)
        return true;
    // The encoded form holds its costs between dollar signs. With memoryKiB 65536, passes 3 and
    // lanes 4 this searches for "$m=65536,t=3,p=4$", so a change to any one cost makes every older
    // hash fail the search.
    const QByteArray current = QStringLiteral("$m=%1,t=%2,p=%3$")
                                   .arg(cost.memoryKiB)
                                   .arg(cost.passes)
                                   .arg(cost.lanes)
                                   .toLatin1();
    return !stored.hash.contains(current);
}

bool PasswordMatches(const QString& password, const StoredPassword& stored)
{
    if (stored.kdf == kArgon2id) {
        const QByteArray secret = password.toUtf8();
        // The stored form is NUL-terminated by QByteArray; argon2 compares in constant time.
        return argon2id_verify(stored.hash.constData(), secret.constData(),
                               size_t(secret.size())) == ARGON2_OK;
    }
    // Any kdf other than argon2id is checked as PBKDF2 with the stored salt and iteration count.
    const QByteArray candidate = HashPassword(password, stored.salt, stored.iterations);
    // Only the length can show through timing; the loop below reads every byte whatever differs,
    // so the time does not reveal where the first mismatch is.
    if (candidate.size() != stored.hash.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ stored.hash[i]);
    return difference == 0;
}

AccountStore::AccountStore(const ServerDatabase& db, PasswordCost cost) : m_db(db), m_cost(cost) {}

bool AccountStore::validName(const QString& name)
{
    // For example, " bob" and "bob " fail because trimming changes them, and a 33-character name
    // fails on length.
    if (name.isEmpty() || name.size() > 32 || name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        // Tabs, newlines and other control characters are refused along with the bar.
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

std::optional<bool> AccountStore::exists(const QString& name) const
{
    return accountExists(m_db.connection(), name);
}

AccountStore::Result AccountStore::addUser(const QString& name, const QString& password,
                                           const QString& location)
{
    if (!validName(name) || !validPassword(password) || location.size() > kMaxProfileField)
        return Result::Invalid;
    // A name taken costs no hash. The hash comes before the transaction: held open through it,
    // the transaction would keep every other writer waiting.
    const auto taken = exists(name);
    // No value means the lookup itself failed, not that the name is free.
    if (!taken)
        return Result::Failed;
    if (*taken)
        return Result::Exists;
    const QByteArray hash = HashPasswordArgon2id(password, m_cost);
    if (hash.isEmpty())
        return Result::Failed;
    QSqlDatabase db = m_db.connection();
    DbTransaction transaction(db);
    // This is checked again inside the transaction, because another server or thread may have
    // added the same name since the first check.
    const auto exists = accountExists(db, name);
    if (!exists)
        return Result::Failed;
    if (*exists)
        return Result::Exists;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO accounts (name, kdf, salt, hash, iterations, "
                                 "location, frozen, created) VALUES (?, ?, ?, ?, ?, ?, 0, ?)"));
    query.addBindValue(name);
    query.addBindValue(kArgon2id);
    query.addBindValue(QByteArray("")); // the encoded hash carries its salt
    query.addBindValue(hash);
    // For Argon2id rows the iterations column takes the pass count; verification reads the costs
    // from the encoded hash instead.
    query.addBindValue(m_cost.passes);
    query.addBindValue(clipped(location));
    query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!RunQuery(query))
        return Result::Failed;
    // Each new account gets a profile row whose nickname starts as its name.
    query.prepare(QStringLiteral("INSERT INTO profiles (name, nickname) VALUES (?, ?)"));
    query.addBindValue(name);
    query.addBindValue(name);
    if (!RunQuery(query))
        return Result::Failed;
    // Both inserts become visible together or not at all; a failed commit is reported as Failed.
    return transaction.commit() ? Result::Ok : Result::Failed;
}

AccountStore::Result AccountStore::setPassword(const QString& name, const QString& password)
{
    if (!validPassword(password))
        return Result::Invalid;
    // With no hash to replace, the new password overwrites whatever is stored.
    const Result result = storeHash(name, password, nullptr);
    // Sessions end only after the new hash is stored; a failure or an unknown name leaves them
    // running.
    if (result == Result::Ok)
        endSessions(name);
    return result;
}

// Whoever held the old password (or the account before it was frozen) is logged out at every
// server sharing the database.
void AccountStore::endSessions(const QString& name) const
{
    if (!ClusterDirectory::endSessionsEverywhere(m_db, name))
        LogError(
            QStringLiteral("the sessions of \"%1\" could not be ended at every server").arg(name));
}

AccountStore::Result AccountStore::rehash(const QString& name, const QString& password,
                                          const StoredPassword& old)
{
    return storeHash(name, password, &old);
}

AccountStore::Result AccountStore::storeHash(const QString& name, const QString& password,
                                             const StoredPassword* replacing)
{
    const QByteArray hash = HashPasswordArgon2id(password, m_cost);
    if (hash.isEmpty())
        return Result::Failed;
    QSqlQuery query(m_db.connection());
    query.prepare(QStringLiteral("UPDATE accounts SET kdf = ?, salt = ?, hash = ?, iterations = ?"
                                 " WHERE name = ?") +
                  (replacing ? QStringLiteral(" AND hash = ?") : QString()));
    query.addBindValue(kArgon2id);
    query.addBindValue(QByteArray(""));
    query.addBindValue(hash);
    query.addBindValue(m_cost.passes);
    query.addBindValue(name);
    if (replacing)
        query.addBindValue(replacing->hash);
    if (!RunQuery(query))
        return Result::Failed;
    // Zero rows means the name is unknown or, for a rehash, the hash changed meanwhile; both give
    // Missing.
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
    if (query.numRowsAffected() != 1)
        return Result::Missing;
    // Unfreezing ends nothing; freezing ends every session of the account.
    if (frozen)
        endSessions(name);
    return Result::Ok;
}

DbLookup<StoredPassword> AccountStore::storedPassword(const QString& name) const
{
    QSqlQuery query(m_db.connection());
    query.prepare(QStringLiteral(
        "SELECT salt, hash, iterations, frozen, location, kdf FROM accounts WHERE name = ?"));
    query.addBindValue(name);
    if (!RunQuery(query))
        return DbLookup<StoredPassword>::failure();
    // No row gives an empty lookup, which callers can tell apart from the failure above.
    if (!query.next())
        return {};
    StoredPassword stored;
    stored.salt = query.value(0).toByteArray();
    stored.hash = query.value(1).toByteArray();
    stored.iterations = query.value(2).toInt();
    // frozen is stored as 0 or 1; iterations only matters for PBKDF2 rows.
    stored.frozen = query.value(3).toInt() != 0;
    stored.location = query.value(4).toString();
    stored.kdf = query.value(5).toString();
    return {stored};
}

DbLookup<Profile> AccountStore::profile(const QString& name) const
{
    QSqlQuery query(m_db.connection());
    // The LEFT JOIN still returns an account without a profile row. Its profile columns come back
    // NULL and so become empty strings, not the "0" defaults of Profile; location always comes
    // from the account row.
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
    // Without an account, nothing is written and the result is Missing.
    if (!*exists)
        return Result::Missing;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO profiles (name, nickname, gender, iconid, email, qq, msn, bday, site) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (name) DO UPDATE SET "
        "nickname = excluded.nickname, gender = excluded.gender, iconid = excluded.iconid, "
        "email = excluded.email, qq = excluded.qq, msn = excluded.msn, bday = excluded.bday, "
        "site = excluded.site"));
    // The binding order follows the column list: name first, then the eight profile fields, each
    // clipped to 200 characters.
    for (const QString& value :
         {p.name, p.nickname, p.gender, p.iconid, p.email, p.qq, p.msn, p.bday, p.site})
        query.addBindValue(clipped(value));
    if (!RunQuery(query))
        return Result::Failed;
    // Location lives on the account row, not in profiles, and is written in the same transaction
    // as the profile.
    query.prepare(QStringLiteral("UPDATE accounts SET location = ? WHERE name = ?"));
    query.addBindValue(clipped(p.location));
    query.addBindValue(p.name);
    if (!RunQuery(query))
        return Result::Failed;
    return transaction.commit() ? Result::Ok : Result::Failed;
}
