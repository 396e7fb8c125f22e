#pragma once

#include "protocol/Invitation.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The guests' online replies landing in the guest list.
//
// A reply belongs to the GUEST row that carries its token (INVITE_TOKEN); a token the couple
// withdrew meanwhile still finds its party through the row's ID when the name is unchanged.
// The party is that row and its companion rows (its name + "的爱人", "的小孩", "的朋友").
// Per row the reply sets:
// - COME: 出席 → 赴约 (1), 不出席 → 有事不能参加 (3), 还不确定 → 待定 (2). A companion row
//   named on the slip comes, one not named does not; with no companion named, all follow the
//   head's answer.
// - PEOPLE of the head: the people coming less the companion rows coming (each of those takes
//   a seat of its own), never above the party's allowance.
// - DIET (饮食要求) and WISHES (祝福) on the head; REPLY_ANSWER, REPLY_VIEWED, REPLY_TIME and
//   REPLY_SEQ, the portal's number of that state.
// A row the couple edited by hand after the reply (EDITED later than REPLY_TIME) keeps what
// they typed: only the reply's record and the 祝福 are stored. A row whose REPLY_SEQ is at or
// above the reply's has it already (from a fetch of its own or from the partner through the
// sync), so applying the same batch twice, or on both machines, changes nothing the second
// time. Times are UTC texts "yyyy-MM-ddTHH:mm:ssZ".
namespace ReplyApply {

// The PARAM keys of this machine's fetch: the highest reply number applied, and where the
// links point (the portal's --public-url + "/i/" of the last fetch).
inline const QString kMarkKey = QStringLiteral("REPLY_MARK");
inline const QString kLinkBaseKey = QStringLiteral("INVITE_LINK_BASE");

// One line of the list "新回复".
struct NewReply
{
    QString text;          // "王芳 出席 2 人，素食"
    qint64 guestId = 0;    // the party's row, 0 when it is gone
    bool orphan = false;   // the party was deleted meanwhile: listed, applied nowhere
    bool keptEdit = false; // the couple's later hand edit was kept
};

struct Outcome
{
    QList<NewReply> replies; // answers newly applied or listed, in the portal's order
    int viewed = 0;          // parties that newly opened their page without answering
    qint64 mark = 0;         // the mark stored for the next fetch
};

// The attendance code (COME) an answer gives; 0 for Answer::None.
int AttendanceOf(Invitation::Answer answer);
// "出席 2 人", "不出席", "还不确定"; empty for Answer::None.
QString AnswerText(Invitation::Answer answer, int people);
// A line of "新回复": the party, the answer, the diet ("王芳 出席 2 人，素食").
QString ReplyLine(const Invitation::Reply& reply);
// The status line after a fetch: "收到 3 条新回复" or "没有新回复".
QString StatusText(const Outcome& outcome);

// Applies the batch in one transaction and stores its mark (never lowering it) and link base.
// Raises SqlError and writes nothing when the store refuses.
Outcome Apply(const QSqlDatabase& db, const Invitation::RepliesBatch& batch);

// The mark to fetch after (0 at first) and the link base, from PARAM.
qint64 ReadMark(const QSqlDatabase& db);
QString ReadLinkBase(const QSqlDatabase& db);

// Notes a hand edit of the row now, so that an older reply fetched later leaves it alone.
void MarkEdited(const QSqlDatabase& db, qint64 guestId, const QDateTime& now);

// The UTC text the reply times are stored as.
QString TimeText(const QDateTime& time);

} // namespace ReplyApply
