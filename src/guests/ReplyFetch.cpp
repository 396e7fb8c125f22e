/*
 * Builds the portal's replies URL from the session and mark, then pulls batches in rounds. Each
 * round is applied in its own transaction, and the rounds add up their lines and view counts while
 * the mark moves forward.
 */
#include "guests/ReplyFetch.h"

#include "net/PortalUrls.h"

#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ReplyFetch {

QString RepliesUrl(const QString& cid, qint64 mark)
{
    // Percent-encoding keeps characters such as & or = in the session id from breaking the query.
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(cid));
    return PortalUrl(u"/cli/replies.php?version=2.00&cid="_s + escaped + u"&after="_s +
                     QString::number(mark));
}

ReplyApply::Outcome FetchAndApply(const QSqlDatabase& db, const QString& cid, const PackedGet& get)
{
    ReplyApply::Outcome all;
    all.mark = ReplyApply::ReadMark(db);
    for (int round = 0; round < kRounds; ++round) {
        Invitation::RepliesBatch batch;
        QString error;
        // The fetched text is read as UTF-8; a read failure throws, and rounds already applied
        // stay written.
        if (!Invitation::ReadReplies(get(RepliesUrl(cid, all.mark)).toUtf8(), &batch, &error))
            throw std::runtime_error("replies: " + error.toStdString());
        const ReplyApply::Outcome outcome = ReplyApply::Apply(db, batch);
        all.replies += outcome.replies;
        all.viewed += outcome.viewed;
        // A portal that says "more" without moving on is asked no further.
        const bool movedOn = outcome.mark > all.mark;
        all.mark = outcome.mark;
        // Example: stored mark 10 and batch mark 10 with more set ends the loop.
        if (!batch.more || !movedOn)
            break;
    }
    return all;
}

} // namespace ReplyFetch
