#pragma once

#include "guests/ReplyApply.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Fetching the guests' replies from the portal with the account's session and applying them
// (ReplyApply): at login, at close and on "收取回复".
namespace ReplyFetch {

// GETs a packed body and gives its decoded text; raises on failure (HttpGetPacked).
using PackedGet = std::function<QString(const QString& url)>;

// The portal's replies after mark for the session cid.
QString RepliesUrl(const QString& cid, qint64 mark);

// Fetches from the stored mark and applies each batch in one transaction (ReplyApply), asking
// again while the portal says more are waiting (at most kRounds times, so that a portal that
// always says "more" cannot hold the program). Raises HttpError, CodecError or SqlError; a
// reply that does not read raises std::runtime_error with the reader's reason. What a round
// before the failure applied stays applied.
ReplyApply::Outcome FetchAndApply(const QSqlDatabase& db, const QString& cid, const PackedGet& get);

inline constexpr int kRounds = 40;

} // namespace ReplyFetch
