#pragma once

#include "TempAccount.h"
#include "base/Settings.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// An account database with the real schema and nothing in GUEST or DESK, plus small helpers to
// put guests and tables in and read values back. The pictures are read from the build's
// program folder.
class SeatingFixture
{
public:
    SeatingFixture() : m_account(QStringLiteral("seating.ini")), m_db(m_account.db())
    {
        InitSettings(qEnvironmentVariable("VELAMO_BIN_DIR"));
    }

    QSqlDatabase db() const { return m_db; }
    QString dir() const { return m_account.dir(); }

    void exec(const QString& sql, const QVariantList& values = {})
    {
        Statement s(m_db, sql);
        for (const QVariant& value : values)
            s.bind(value);
        s.exec();
    }

    // A guest row; desk may be a null QVariant for an empty DESK.
    void guest(qint64 id, const QString& name, const QVariant& desk = 0, int flag = 1,
               int relation = 5, int come = 1, const QString& tel = QString())
    {
        exec(QStringLiteral("INSERT INTO GUEST (ID, NAME, FLAG, RELATION, COME, TEL, DESK) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {id, name, flag, relation, come, tel, desk});
    }

    void desk(qint64 id, const QString& name, int left, int top)
    {
        exec(QStringLiteral("INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (?, ?, ?, ?)"),
             {id, name, left, top});
    }

    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        Statement s(m_db, sql);
        for (const QVariant& v : values)
            s.bind(v);
        s.exec();
        return s.next() ? s.value(0) : QVariant();
    }
    int integer(const QString& sql, const QVariantList& values = {})
    {
        return value(sql, values).toInt();
    }
    qint64 deskOf(qint64 guestId)
    {
        return value(QStringLiteral("SELECT DESK FROM GUEST WHERE ID = ?"), {guestId}).toLongLong();
    }

private:
    TempAccount m_account;
    QSqlDatabase m_db;
};
