#pragma once

#include "TempAccount.h"
#include "guests/CashLedger.h"
#include "guests/GuestStore.h"
#include "store/Money.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QString>

// An account database with the real schema in a temporary folder, and small helpers to put
// guests and gifts into it and read them back.
class GuestFixture : public TempAccount
{
public:
    GuestFixture() : TempAccount(QStringLiteral("guests.ini")) {}

    qint64 addGuest(const QString& name, int flag = 0, int relation = 0, int come = 0,
                    const QString& tel = QString(), const QString& email = QString())
    {
        return GuestStore(db()).addGuest(MakeGuest(name, flag, relation, come, tel, email));
    }

    qint64 addGift(const QString& name, const QString& amount, int flag = 0, int relation = 0)
    {
        return CashLedger(db()).addGift({name, flag, relation, *Money::parse(amount)});
    }

    // "NAME|FLAG|RELATION|COME|PEOPLE|TEL|EMAIL|DESK" of every guest in ID order.
    QStringList guestLines()
    {
        Statement s(db(), QStringLiteral("SELECT NAME, FLAG, RELATION, COME, PEOPLE, TEL, EMAIL, "
                                         "DESK FROM GUEST ORDER BY ID"));
        s.exec();
        QStringList lines;
        while (s.next()) {
            QStringList values;
            for (int i = 0; i < 8; ++i)
                values.append(s.value(i).isNull() ? QStringLiteral("NULL") : s.text(i));
            lines.append(values.join(QLatin1Char('|')));
        }
        return lines;
    }
};
