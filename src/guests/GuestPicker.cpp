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

QList<GuestRow> PickerRows(const QSqlDatabase& db, const std::optional<QString>& search)
{
    const QString select = u"SELECT ID, NAME, FLAG, RELATION, COME, TEL, EMAIL FROM GUEST G "_s;
    // NOT IN would empty the list as soon as one ledger row has no name (a NULL in the list
    // makes every comparison unknown); NOT EXISTS compares row by row.
    const QString where = search
                              ? u"WHERE NAME LIKE ? ESCAPE '\\'"_s
                              : u"WHERE NOT EXISTS (SELECT 1 FROM CASH C WHERE C.NAME = G.NAME)"_s;
    Statement query(db, select + where + u" ORDER BY NAME COLLATE PINYIN, ID"_s);
    if (search)
        query.bind(ContainsPattern(*search));
    query.exec();
    QList<GuestRow> rows;
    while (query.next()) {
        GuestRow row;
        row.id = query.integer(0);
        row.fields.name = query.text(1);
        row.fields.flag = int(query.integer(2));
        row.fields.relation = int(query.integer(3));
        row.fields.come = int(query.integer(4));
        row.fields.tel = query.text(5);
        row.fields.email = query.text(6);
        rows.append(row);
    }
    return rows;
}
