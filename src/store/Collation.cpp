/*
 * Gives one pinyin-based string order to SQLite and to in-memory sorting. ComparePinyin uses a
 * per-thread Chinese collator in numeric mode and breaks ties with QString's own comparison.
 * RegisterPinyinCollation installs that same comparison on a connection's raw handle as a UTF-16
 * collation.
 */
#include "store/Collation.h"

#include "store/SqlError.h"

#include <QCollator>
#include <QLocale>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// One collator per thread: the sync worker sorts on its own connection while the GUI sorts.
const QCollator& collator()
{
    thread_local const QCollator zh = [] {
        QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
        // Numeric mode orders runs of digits by value, so "item2" sorts before "item10".
        c.setNumericMode(true);
        return c;
    }();
    return zh;
}

int compareUtf16(void*, int leftBytes, const void* left, int rightBytes, const void* right)
{
    // SQLite passes lengths in bytes, and with SQLITE_UTF16 each code unit is two bytes, hence the
    // halving.
    const QString a = QString::fromUtf16(static_cast<const char16_t*>(left), leftBytes / 2);
    const QString b = QString::fromUtf16(static_cast<const char16_t*>(right), rightBytes / 2);
    return ComparePinyin(a, b);
}

} // namespace

int ComparePinyin(const QString& left, const QString& right)
{
    const int order = collator().compare(left, right);
    // Names the collator calls equal fall back to QString::compare, so only identical strings
    // compare equal.
    return order != 0 ? order : left.compare(right);
}

void RegisterPinyinCollation(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    sqlite3* connection = nullptr;
    // Only a handle whose type name is "sqlite3*" yields the raw pointer; any other handle leaves
    // connection null.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        throw SqlError(u"The connection has no SQLite handle for the PINYIN collation"_s);
    const QByteArray name = QString::fromUtf16(kPinyinCollation).toUtf8();
    if (sqlite3_create_collation(connection, name.constData(), SQLITE_UTF16, nullptr,
                                 compareUtf16) != SQLITE_OK)
        throw SqlError(u"Cannot register the PINYIN collation: "_s +
                       QString::fromUtf8(sqlite3_errmsg(connection)));
}
