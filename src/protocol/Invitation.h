#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// The guests' online invitation, as the program and the portal share it.
//
// In the sync document (protocol/SyncTables.h):
// - Each guest row that heads a party may carry INVITE_TOKEN, the party's invitation token
//   (NewToken: 128 bits from the system's generator as 32 lower-case hexadecimal digits), and
//   INVITE_SEATS, how many of the party may come (0: the invitation's SEATS). The party's link
//   is PUBLIC_URL + "/i/" + the token. Companion rows ("张三的爱人", "…的小孩", "…的朋友")
//   carry no token: they belong to the first guest row of the name before the suffix, and the
//   portal offers them by name on that party's reply slip. Withdrawing a link is giving the row
//   a new token; the portal answers the old one "此邀请已失效".
// - The section "invitation" (table INVITATION, one row with ID 1) holds what the page shows:
//   GROOM, BRIDE, WEDDING_DATE ("yyyy-MM-dd"), LUNAR (the almanac's 农历 text of that day),
//   WEDDING_TIME (free text, "12:08"), PLACE, ADDRESS, WORDS, REPLY_BY ("yyyy-MM-dd": replies
//   are taken until the end of that day, China time) and SEATS (how many a party may bring
//   when its row says 0; 0 there too: the party's listed people). A document without the
//   section serves no page: every link of the account answers "此邀请已失效".
// Readers of the format before pass over the unknown columns and the unknown section.
//
// The program fetches the replies (and first views) newer than its mark with its session:
//   GET PORTAL/cli/replies.php?version=2.00&cid=CID&after=MARK
// MARK is a decimal number, 0 the first time. The answer is a packed body (protocol/Codec.h,
// the payload key) of a UTF-8 XML text (WriteReplies), or 403 "unknown session", 400 for a
// MARK that is no number. Each account's replies are numbered 1, 2, 3 … in the order the
// portal stored them (a change of a reply takes the next number), so nothing stored before
// a fetch is ever numbered below that fetch's mark. An answer carries at most kRepliesPerFetch
// rows; "more" says the program should ask again with the new mark. "links" names where the
// parties' links point (the server's --public-url), so the program can print them offline.
namespace Invitation {

// 32 lower-case hexadecimal digits from the system's random generator.
QString NewToken();
// What the portal takes as a token: 22 to 64 characters of [A-Za-z0-9_-].
bool IsWellFormedToken(QStringView token);

// The path of a party's page on the portal.
QString PagePath(const QString& token);

// The companion suffixes, in the guest window's order: 爱人, 小孩, 朋友.
const QStringList& CompanionSuffixes();

// A guest's answer on the reply slip.
enum class Answer
{
    None = 0,      // the page was opened, nothing answered yet
    Coming = 1,    // 出席
    NotComing = 2, // 不出席
    Undecided = 3  // 还不确定
};

// A party's reply as the portal holds it: the latest answer and when the page was first seen.
struct Reply
{
    qint64 seq = 0;     // this state's number (the mark after it)
    QString token;      // the party's token when it answered
    qint64 guestId = 0; // GUEST.ID of the party's row then
    QString party;      // the party's name then
    Answer answer = Answer::None;
    int people = 0;         // how many come, 1 … the allowance, when Coming; else 0
    QStringList companions; // the listed companions who come
    QString diet;           // 饮食要求, free text ("素食", "过敏：花生")
    QString wishes;         // 祝福
    QDateTime viewed;       // first opening of the page (UTC)
    QDateTime replied;      // the latest answer (UTC); invalid while answer is None
    int changes = 0;        // answers given so far (1: the first)

    bool operator==(const Reply&) const = default;
};

// The most rows one fetch answers.
constexpr int kRepliesPerFetch = 500;

struct RepliesBatch
{
    std::vector<Reply> replies; // in seq order
    qint64 mark = 0;            // the highest seq (or the asked mark when there is none)
    bool more = false;          // rows above mark were left for the next fetch
    QString linkBase;           // PUBLIC_URL + "/i/": a party's link is this and its token
};

// <?xml version="1.0" encoding="UTF-8"?><replies version="1" mark="M" more="0|1"
// links="PUBLIC_URL/i/">, then per
// reply <reply seq="N"> with the elements token, guest_id, party, answer (0-3), people,
// companion (one per name), diet, wishes, viewed, replied (ISO 8601 UTC, "Z"; empty when
// none), changes, then </replies>. Texts are XML-escaped UTF-8.
QByteArray WriteReplies(const RepliesBatch& batch);
// Reads what WriteReplies wrote; false with a reason for anything else. Unknown elements are
// passed over, so a later portal may add some.
bool ReadReplies(const QByteArray& text, RepliesBatch* batch, QString* error);

} // namespace Invitation
