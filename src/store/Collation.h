#pragma once

#include <QSqlDatabase>
#include <QString>

// Names sort in one Chinese order everywhere: pinyin order through ICU (the zh locale's
// collator), so 李四 comes before 王五 before 张三 in grids and printouts alike.
//
// Every connection opened through OpenConnection carries the collation under the name PINYIN,
// so a statement sorts with it directly:
//
//     Statement s(db, u"SELECT * FROM PERSON ORDER BY NAME COLLATE PINYIN, ID"_s);
//
// A model or a list sorted in memory uses PinyinLess / ComparePinyin, which give the same order.

inline constexpr char16_t kPinyinCollation[] = u"PINYIN";

// Registers PINYIN on an open QSQLITE connection (connections not made by OpenConnection, such
// as a test's own). Raises SqlError when the connection has no SQLite handle.
void RegisterPinyinCollation(const QSqlDatabase& db);

// <0, 0 or >0 as left sorts before, with or after right; equal names in pinyin fall back to
// their code points so the order is total.
int ComparePinyin(const QString& left, const QString& right);
inline bool PinyinLess(const QString& left, const QString& right)
{
    return ComparePinyin(left, right) < 0;
}
