#include "sync/SyncMergeFlow.h"

#include "net/Http.h"
#include "store/Backups.h"
#include "store/Transaction.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"
#include "sync/SyncStop.h"

using namespace Qt::StringLiterals;

namespace {

void checkStop(const SyncStop* stop)
{
    if (stop && stop->requested())
        throw SyncStopped();
}

// The merge and the local rows it was made from.
struct Merged
{
    SyncMerge::Document local;
    SyncMerge::Result result;
};

Merged mergedWith(const QSqlDatabase& db, const QString& copy, const SyncBase& base)
{
    const SyncMerge::Document portal = SyncMerge::Parse(copy);
    Merged merged{SyncMerge::FromTables(db), {}};
    merged.result = base.kept
                        ? SyncMerge::Merge(SyncMerge::Parse(base.document), merged.local, portal)
                        : SyncMerge::MergeWithoutBase(merged.local, portal);
    return merged;
}

// Lands the merged rows by what differs from the local ones: the rows added or changed are
// written over their IDs, the rows gone are deleted, every other row stays as it is. The
// merged document then holds what the tables hold: the written rows take the cells they were
// stored as (GO_IMAGE derived, values in their stored forms).
void landMerged(const QSqlDatabase& db, Merged& merged, SyncStop* stop)
{
    SyncCellRows changed;
    std::map<QString, std::vector<qint64>> deleted;
    for (const auto& [name, rows] : merged.result.merged.tables) {
        SyncMerge::Rows& written = changed[name];
        const auto local = merged.local.tables.find(name);
        const SyncMerge::Rows* before =
            local == merged.local.tables.end() ? nullptr : &local->second;
        for (const auto& [id, cells] : rows) {
            const auto was = before ? before->find(id) : SyncMerge::Rows::const_iterator();
            if (!before || was == before->end() || was->second != cells)
                written.emplace_hint(written.end(), id, cells);
        }
        if (!before)
            continue;
        for (const auto& entry : *before) {
            if (!rows.contains(entry.first))
                deleted[name].push_back(entry.first);
        }
    }
    UpsertSyncCells(db, changed, deleted, stop);
    for (auto& [name, rows] : changed) {
        SyncMerge::Rows& landed = merged.result.merged.tables[name];
        for (auto& [id, cells] : rows)
            landed[id] = std::move(cells);
    }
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

std::optional<SyncBase> BaseToMergeAgainst(const QSqlDatabase& db, const PortalDigest& portal,
                                           const QString& localDigest)
{
    if (portal.digest.isEmpty() || portal.digest == u"NULL"_s)
        return std::nullopt;
    auto base = LoadSyncBase(db);
    if (!base) {
        if (portal.matches(localDigest))
            return std::nullopt;
        return SyncBase{QString(), QString(), false};
    }
    if (portal.matches(base->digest))
        return std::nullopt;
    return base;
}

LandedMerge LandMerge(const QSqlDatabase& db, const QString& copy, const SyncBase& base,
                      SyncStop* stop)
{
    Merged merged = mergedWith(db, copy, base);
    checkStop(stop);
    landMerged(db, merged, stop);
    // What the tables now hold is what both sides keep: the landed document, not a new read.
    return {conflictNames(merged.result), SyncMerge::Body(merged.result.merged)};
}

QStringList MergeWithPortal(const QSqlDatabase& db, const SyncSession& session,
                            const SyncBase& base, const std::function<void()>& bookkeeping,
                            SyncStop* stop)
{
    Backups::Take(db, Backups::Reason::Merge);
    checkStop(stop);
    const QString copy = HttpGetPacked(session.fetchUrl());
    if (!copy.contains(u"</syn>"_s))
        throw SyncError(u"The portal's copy is no sync document"_s);
    checkStop(stop);

    Transaction transaction(db);
    const LandedMerge landed = LandMerge(db, copy, base, stop);
    const QStringList& names = landed.conflicts;
    const QString& body = landed.body;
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
