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
class SeatingFixture : public TempAccount
{
public:
    SeatingFixture() : TempAccount(QStringLiteral("seating.ini"))
    {
        InitSettings(qEnvironmentVariable("VELAMO_BIN_DIR"));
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

    qint64 deskOf(qint64 guestId)
    {
        return value(QStringLiteral("SELECT DESK FROM GUEST WHERE ID = ?"), {guestId}).toLongLong();
    }
};
