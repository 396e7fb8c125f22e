#include "TempDatabase.h"

#include "Schema.h"
#include "Statement.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

using namespace Qt::StringLiterals;

TempDatabase::TempDatabase(const QString& file)
    : m_file(file.isEmpty() ? m_dir.filePath(u"account.ini"_s) : file),
      m_name(u"temp-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.setDatabaseName(m_file);
    db.open();
    // A scratch file: no need to wait for the disk after every statement.
    QSqlQuery(u"PRAGMA synchronous = OFF"_s, db).exec();
    Schema::Create(db);
}

TempDatabase::~TempDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

void TempDatabase::exec(const QString& sql)
{
    Statement(db(), sql).exec();
}

QVariant TempDatabase::value(const QString& sql)
{
    Statement query(db(), sql);
    query.exec();
    return query.next() ? query.value(0) : QVariant();
}

int TempDatabase::count(const QString& table)
{
    return value(u"SELECT COUNT(*) FROM "_s + table).toInt();
}

QString TempDatabase::dump(const QString& table)
{
    Statement query(db(), u"SELECT * FROM "_s + table);
    query.exec();
    QStringList rows;
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.query().record().count(); ++i) {
            const QVariant v = query.value(i);
            cells << (v.isNull() ? u"<null>"_s : v.toString());
        }
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}
