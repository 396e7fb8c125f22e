#include "SyncMergeFlow.h"

#include "Http.h"
#include "SyncDocument.h"
#include "SyncMerge.h"
#include "SyncStop.h"
#include "Transaction.h"

using namespace Qt::StringLiterals;

namespace {

void checkStop(const SyncStop* stop)
{
    if (stop && stop->requested())
        throw SyncStopped();
}

SyncMerge::Result mergedWithPortal(const QSqlDatabase& db, const SyncSession& session,
                                   const SyncBase& base, const SyncStop* stop)
{
    const QString copy = HttpGetPacked(session.fetchUrl());
    if (!copy.contains(u"</syn>"_s))
        throw SyncError(u"The portal's copy is no sync document"_s);
    checkStop(stop);
    const SyncMerge::Document portal = SyncMerge::Parse(copy);
    const SyncMerge::Document was = SyncMerge::Parse(base.document);
    const SyncMerge::Document local = SyncMerge::Parse(HashedSyncDocument(BuildSyncBody(db)));
    return SyncMerge::Merge(was, local, portal);
}

// The rows worth naming to the couple: the catalogue's own rows are left out, the tasks made
// from them are named.
QStringList conflictNames(const SyncMerge::Result& result)
{
    QStringList names;
    for (const auto& conflict : result.conflicts) {
        if (conflict.section != u"define"_s)
            names << SyncMerge::ConflictName(conflict);
    }
    return names;
}

} // namespace

std::optional<SyncBase> BaseToMergeAgainst(const QSqlDatabase& db, const PortalDigest& portal)
{
    if (portal.digest.isEmpty() || portal.digest == u"NULL"_s)
        return std::nullopt;
    auto base = LoadSyncBase(db);
    if (!base || portal.matches(base->digest))
        return std::nullopt;
    return base;
}

QStringList MergeWithPortal(const QSqlDatabase& db, const SyncSession& session,
                            const SyncBase& base, const std::function<void()>& bookkeeping,
                            SyncStop* stop)
{
    const SyncMerge::Result result = mergedWithPortal(db, session, base, stop);
    const QStringList names = conflictNames(result);

    Transaction transaction(db);
    ReplaceSyncTables(db, HashedSyncDocument(SyncMerge::Body(result.merged)), stop, true);
    // What the tables now hold (GO_IMAGE derived on the way in) is what both sides keep.
    const QString body = BuildSyncBody(db);
    checkStop(stop);
    if (PostPacked(session.postUrl(), PostedSyncDocument(body, session.cid)).toLower() !=
        u"success"_s)
        throw HttpError("the portal did not take the merged sync document");
    StoreSyncBase(db, HashedSyncDocument(body));
    AddMergeNotice(db, names);
    if (bookkeeping)
        bookkeeping();
    const auto commit = [&] { transaction.commit(); };
    if (!stop)
        commit();
    else if (!stop->runUnlessStopped(commit))
        throw SyncStopped();
    return names;
}
