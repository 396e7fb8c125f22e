#pragma once

#include "report/PageModel.h"
#include "report/ReportModel.h"
#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>

// The guest list "客人名单": every guest in name order with relation, attendance, telephone and
// e-mail (the grid's filters do not apply).
class GuestListReport
{
public:
    static Report definition();
    // Raises SqlError when the guests cannot be read. An invalid print date prints today.
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
};

// The ledger "客人红包": every gift in name order with side (新郎 and 新娘 only), relation and
// amount, and the total under the last gift.
class CashLedgerReport
{
public:
    static Report definition(Money total);
    static RenderedReport render(const QSqlDatabase& db, const QDate& printDate = QDate());
};

// Name plates: each chosen guest's name, large and bold in a Kai face, two plates to a page.
class NamePlateReport
{
public:
    static Report definition();
    // The plates of the guests with these ids, in name order.
    static RenderedReport render(const QSqlDatabase& db, const QList<qint64>& guestIds);

    // Pages for n plates: n / 2 rounded up.
    static int pageCount(int plates) { return (plates + 1) / 2; }
    // "共生成" + pages + "页，每页打印2个名牌，点击确定开始预览!"
    static QString announcement(int plates);
    // The Kai face installed here (AR PL UKai and the like); empty when there is none, and
    // the plates then use the serif CJK face.
    static QString kaiFamily();
};
