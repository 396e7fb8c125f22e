#include "guests/GuestPicker.h"

#include "store/Statement.h"

using namespace Qt::StringLiterals;

QString ContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u"%"_s + escaped + u"%"_s;
}

QList<Guest> PickerRows(const QSqlDatabase& db, const std::optional<QString>& search)
{
    const QString select = u"SELECT "_s + kGuestColumns + u" FROM GUEST G "_s;
    // NOT IN would empty the list as soon as one ledger row has no name (a NULL in the list
    // makes every comparison unknown); NOT EXISTS compares row by row.
    const QString where = search
                              ? u"WHERE NAME LIKE ? ESCAPE '\\'"_s
                              : u"WHERE NOT EXISTS (SELECT 1 FROM CASH C WHERE C.NAME = G.NAME)"_s;
    Statement query(db, select + where + u" ORDER BY NAME COLLATE PINYIN, ID"_s);
    if (search)
        query.bind(ContainsPattern(*search));
    query.exec();
    QList<Guest> rows;
    while (query.next())
        rows.append(GuestOfRow(query));
    return rows;
}
