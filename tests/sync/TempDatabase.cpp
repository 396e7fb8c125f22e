/*
 * Opens the account at account.ini unless another file is given. dump lists a table's rows in the
 * order SELECT returns them.
 */
#include "TempDatabase.h"

#include "store/Statement.h"

#include <QSqlRecord>
#include <QStringList>

using namespace Qt::StringLiterals;

TempDatabase::TempDatabase(const QString& file)
    : TempAccount(file.isEmpty() ? u"account.ini"_s : file)
{
}

QString TempDatabase::dump(const QString& table)
{
    // The table name goes into the SQL text as given.
    Statement query(db(), u"SELECT * FROM "_s + table);
    query.exec();
    QStringList rows;
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.query().record().count(); ++i) {
            const QVariant v = query.value(i);
            // NULL is written as <null> so it differs from an empty text.
            cells << (v.isNull() ? u"<null>"_s : v.toString());
        }
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}
