#pragma once

#include "guests/Spreadsheet.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Each party's invitation link: made, withdrawn, handed out and shown in the guest window.
// A party is a guest row that is no companion row ("X的爱人/小孩/朋友" of a listed X); only
// parties carry INVITE_TOKEN. INVITE_SENT holds when the link was last copied, exported or
// printed (UTC text), REPLY_* what the portal said last (guests/ReplyApply.h).
namespace Invitations {

// What the column 回复 shows of a row: the reply ("出席 3 人", "不出席", "待定"), else
// "已查看" when the page was opened, "已发送" when the link went out, else "未发送"; a
// companion row shows nothing.
struct ReplyState
{
    int answer = 0; // REPLY_ANSWER
    int people = 0; // the head's PEOPLE with its coming companions: what the reply said
    QString viewed, replied, sent;
};
QString ReplyStateText(const ReplyState& state);
// Every party's state by its ID (companion rows are not parties). Raises SqlError.
QHash<qint64, ReplyState> ReplyStates(const QSqlDatabase& db);
// The time beside that text, local "MM-dd HH:mm", empty without one.
QString ReplyStateTime(const ReplyState& state);

// A party's link: the base (the portal's --public-url + "/i/") and its token.
QString LinkOf(const QString& linkBase, const QString& token);
// What 复制链接 puts on the clipboard for a chat: a greeting, the party's name and the link.
QString ChatText(const QString& party, const QString& link);

struct PartyLink
{
    qint64 id = 0;
    QString name;
    QString tel;
    QString link; // empty while the party has no token
};

// Gives every party without a token a new one (生成全部链接), in one transaction; the count.
int MakeAllTokens(const QSqlDatabase& db);
// Gives the party a new token; the old link stops working once the plan reaches the portal.
QString RenewToken(const QSqlDatabase& db, qint64 guestId);
// Every party in name order with its link under linkBase.
QList<PartyLink> Parties(const QSqlDatabase& db, const QString& linkBase);
// Notes the links as handed out now.
void MarkSent(const QSqlDatabase& db, const QList<qint64>& guestIds, const QDateTime& now);
// 导出链接: a title row 姓名, 电话, 链接, then one row per party that has a link.
SpreadsheetTable LinksTable(const QList<PartyLink>& parties);

} // namespace Invitations
