#include "sync/SyncFlows.h"

#include "base/DebugLog.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "net/Http.h"
#include "net/PortalUrls.h"
#include "store/AccountParams.h"
#include "store/Backups.h"
#include "store/Transaction.h"
#include "sync/SyncBase.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMergeFlow.h"
#include "sync/SyncStop.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kTries = 3;

void checkStop(const SyncStop& stop)
{
    if (stop.requested())
        throw SyncStopped();
}

// Reads the portal's copy in and makes it the base, in one transaction.
void readPortalCopy(const QSqlDatabase& db, const QString& copy, SyncStop& stop)
{
    Transaction transaction(db);
    ReplaceSyncTables(db, copy, &stop, false);
    StoreSyncBase(db, copy);
    if (!stop.runUnlessStopped([&] { transaction.commit(); }))
        throw SyncStopped();
}

// One try of the restore; false when it failed. With backUp, the local data are backed up
// before the copy replaces them (a BackupError raises: the restore does not go on).
bool restoreOnce(const QSqlDatabase& db, const SyncSession& session, SyncStop& stop, bool backUp)
{
    QString copy;
    try {
        copy = HttpGetPacked(session.fetchUrl());
    } catch (const std::exception&) {
        return false;
    }
    checkStop(stop);
    if (copy.toLower().isEmpty())
        return true; // the portal holds nothing yet
    if (!copy.contains(u"</syn>"_s))
        return false;
    if (backUp)
        Backups::Take(db, Backups::Reason::LoginRestore);
    try {
        readPortalCopy(db, copy, stop);
        return true;
    } catch (const SyncStopped&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// The digest query, tried up to three times; no value when every try failed.
std::optional<QString> queryDigest(const SyncSession& session, const SyncStop& stop)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        checkStop(stop);
        try {
            return HttpGet(session.digestUrl());
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

void resetUploadFlagRow(const QSqlDatabase& db)
{
    AccountParams(db).setValue(AccountParams::UploadSuccess, u"0"_s);
}

// UPLOAD_SUCCESS back to "0" at the end of a login sync, with the new base when the sync
// found one (a copy both sides now hold).
void resetUploadFlag(const QSqlDatabase& db, SyncStop& stop, const QString& newBase)
{
    Transaction transaction(db);
    resetUploadFlagRow(db);
    if (!newBase.isEmpty())
        StoreSyncBase(db, newBase);
    if (!stop.runUnlessStopped([&] { transaction.commit(); }))
        throw SyncStopped();
}

void writeUploadFlag(const QSqlDatabase& db, bool uploaded)
{
    AccountParams(db).updateValue(AccountParams::UploadSuccess, uploaded ? u"1"_s : u"0"_s);
}

// A close that found the portal holding the local data: UPLOAD_SUCCESS 1 and, when it is
// new, the base, in one transaction.
void recordUpload(const QSqlDatabase& db, const QString& hashed, const QString& digest)
{
    Transaction transaction(db);
    writeUploadFlag(db, true);
    const auto base = LoadSyncBase(db);
    if (!hashed.isEmpty() && (!base || base->digest != digest))
        StoreSyncBase(db, hashed);
    transaction.commit();
}

// The local document as the new base, unless it is the base already.
QString newBaseOf(const QSqlDatabase& db, const LocalDocument& local)
{
    const auto base = LoadSyncBase(db);
    return base && base->digest == local.digest ? QString() : local.hashed;
}

// A merge at login: the merged data land on both sides, or, when it fails, the local data
// stay as they are and UPLOAD_SUCCESS "0" makes the close try again.
void mergeAtLogin(const QSqlDatabase& db, const SyncSession& session, const SyncBase& base,
                  SyncStop& stop)
{
    try {
        MergeWithPortal(
            db, session, base, [&] { resetUploadFlagRow(db); }, &stop);
    } catch (const SyncStopped&) {
        throw;
    } catch (const Backups::BackupError&) {
        throw; // the merge did not go on unprotected; the login says why
    } catch (const std::exception& error) {
        DebugLog(u"merge failed: "_s + QString::fromUtf8(error.what()));
    }
}

// Which way the login sync goes once it knows both digests.
enum class Reconcile
{
    Keep,
    Post,
    Restore
};

Reconcile reconcile(const PortalDigest& portal, const QString& localDigest, bool uploadedAtClose)
{
    if (portal.version == u"1.0"_s)
        return Reconcile::Post; // an old-format copy is replaced whatever it holds
    if (!uploadedAtClose)
        return Reconcile::Keep; // the local data may never have reached the portal
    if (portal.digest == u"NULL"_s || portal.matches(localDigest))
        return Reconcile::Keep;
    return Reconcile::Restore;
}

} // namespace

SyncSession SyncSession::of(const LoginSession& session)
{
    return {session.cid(), session.syncGetUrl(), session.syncSetUrl()};
}

QString SyncSession::digestUrl() const
{
    return PortalUrl(u"/cli/syncc.php?version=2.00&cid="_s + cid);
}

QString SyncSession::fetchUrl() const
{
    return getUrl + u"?version=2.00&cid="_s + cid;
}

QString SyncSession::postUrl() const
{
    return setUrl + u"?version=2.00"_s;
}

PortalDigest PortalDigest::parse(const QString& reply)
{
    if (reply == u"NULL"_s)
        return {u"NULL"_s, u"NULL"_s};
    const qsizetype tab = reply.indexOf(u'\t');
    if (tab < 0)
        return {QString(), QString()};
    return {reply.left(tab), reply.mid(tab + 1)};
}

bool PortalDigest::matches(const QString& localDigest) const
{
    return digest.toLower() == localDigest.toLower();
}

LocalDocument LocalDocument::build(const QSqlDatabase& db, const QString& cid)
{
    const QString body = BuildSyncBody(db);
    const QString hashed = HashedSyncDocument(body);
    return {SyncDigest(hashed), PostedSyncDocument(body, cid), hashed};
}

bool ReadUploadFlag(const QSqlDatabase& db)
{
    return AccountParams(db).integer(AccountParams::UploadSuccess).value_or(1) != 0;
}

bool RestoreFromPortal(const QSqlDatabase& db, const SyncSession& session, SyncStop& stop,
                       bool backUp)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        checkStop(stop);
        if (restoreOnce(db, session, stop, std::exchange(backUp, false)))
            return true;
    }
    return false;
}

namespace {

LoginSyncOutcome loginSync(const QSqlDatabase& db, bool newDatabase, const SyncSession& session,
                           SyncStop& stop)
{
    DebugLog(u"begin synthread"_s);
    bool restored = true;
    QString newBase; // a copy both sides hold after this sync, when it is not the base yet
    if (newDatabase) {
        restored = RestoreFromPortal(db, session, stop);
        // A portal that held nothing: both machines start from no rows at all.
        if (restored && !LoadSyncBase(db))
            newBase = EmptySyncDocument();
    } else {
        DebugLog(u"begin syncc"_s);
        const auto reply = queryDigest(session, stop);
        if (!reply)
            return {false, kPortalBusyWarning};
        DebugLog(u"end syncc"_s);
        const PortalDigest portal = PortalDigest::parse(*reply);

        DebugLog(u"begin gen xml"_s);
        const LocalDocument local = LocalDocument::build(db, session.cid);
        DebugLog(u"end gen xml"_s);
        checkStop(stop);

        switch (reconcile(portal, local.digest, ReadUploadFlag(db))) {
        case Reconcile::Post:
            // Its outcome changes nothing here; a copy the portal took is the new base.
            if (PostPackedQuiet(session.postUrl(), local.posted).toLower() == u"success"_s)
                newBase = newBaseOf(db, local);
            break;
        case Reconcile::Keep:
            if (portal.matches(local.digest))
                newBase = newBaseOf(db, local);
            else if (const auto base = BaseToMergeAgainst(db, portal, local.digest))
                mergeAtLogin(db, session, *base, stop); // both sides changed since the base
            break;
        case Reconcile::Restore:
            // Local changes since the base would be lost by a restore: merge them instead.
            // Without a base the local data reached the portal at the last close and the
            // other machine moved on from them: they are restored, after a backup.
            if (const auto base = BaseToMergeAgainst(db, portal, local.digest);
                base && base->kept && base->digest.toLower() != local.digest.toLower())
                mergeAtLogin(db, session, *base, stop);
            else
                restored = RestoreFromPortal(db, session, stop, true);
            break;
        }
    }
    checkStop(stop);
    if (!restored)
        return {false, kRestoreFailedWarning};
    resetUploadFlag(db, stop, newBase);
    DebugLog(u"end synthread"_s);
    return {true, QString()};
}

} // namespace

LoginSyncOutcome RunLoginSync(const QSqlDatabase& db, bool newDatabase, const SyncSession& session,
                              SyncStop& stop)
{
    try {
        return loginSync(db, newDatabase, session, stop);
    } catch (const Backups::BackupError& error) {
        DebugLog(u"backup failed: "_s + error.message());
        return {false, Backups::FailureMessage(error)};
    }
}

bool UploadOnClose(const QSqlDatabase& db, const SyncSession& session)
{
    try {
        const PortalDigest portal = PortalDigest::parse(HttpGet(session.digestUrl()));
        const LocalDocument local = LocalDocument::build(db, session.cid);
        if (portal.matches(local.digest)) {
            recordUpload(db, local.hashed, local.digest);
        } else if (session.setUrl.isEmpty()) {
            recordUpload(db, QString(), QString());
        } else if (const auto base = BaseToMergeAgainst(db, portal, local.digest)) {
            // The other machine posted since the base: merge instead of posting over it.
            MergeWithPortal(db, session, *base, [&] { writeUploadFlag(db, true); });
        } else {
            if (PostPacked(session.postUrl(), local.posted).toLower() != u"success"_s)
                throw HttpError("the portal did not take the sync document");
            recordUpload(db, local.hashed, local.digest);
        }
        return true;
    } catch (const std::exception&) {
    }
    try {
        writeUploadFlag(db, false);
    } catch (const std::exception&) {
        // The program is closing; a flag that cannot be written keeps its "0" from the login.
    }
    return false;
}

bool CloseTimeUpload(const QSqlDatabase& db, TMessageDispatcher& dispatcher,
                     const LoginSession& session)
{
    const bool uploaded = UploadOnClose(db, SyncSession::of(session));
    dispatcher.SendRequest(BuildLogout(session.cid()));
    return uploaded;
}
