#include "SyncFlows.h"

#include "Common.h"
#include "Dispatcher.h"
#include "Htep.h"
#include "Http.h"
#include "Statement.h"
#include "SyncDocument.h"
#include "SyncStop.h"
#include "Transaction.h"
#include "Variable.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kTries = 3;

void checkStop(const SyncStop& stop)
{
    if (stop.requested())
        throw SyncStopped();
}

// One try of the restore; false when it failed.
bool restoreOnce(const QSqlDatabase& db, const SyncSession& session, SyncStop& stop)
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
    try {
        ReadSyncDocument(db, copy, &stop);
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

void resetUploadFlag(const QSqlDatabase& db, SyncStop& stop)
{
    Transaction transaction(db);
    Statement(db, u"DELETE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s).exec();
    Statement(db, u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s).exec();
    if (!stop.runUnlessStopped([&] { transaction.commit(); }))
        throw SyncStopped();
}

void writeUploadFlag(const QSqlDatabase& db, bool uploaded)
{
    Statement(db, uploaded
                      ? u"UPDATE PARAM SET PARAM_VALUE = 1 WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s
                      : u"UPDATE PARAM SET PARAM_VALUE = 0 WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s)
        .exec();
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

SyncSession SyncSession::current()
{
    return {SessionCid(), SyncGetUrl(), SyncSetUrl()};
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
    return {SyncDigest(HashedSyncDocument(body)), PostedSyncDocument(body, cid)};
}

bool ReadUploadFlag(const QSqlDatabase& db)
{
    Statement query(db, u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s);
    query.exec();
    if (!query.next())
        return true;
    return query.integer(0) != 0;
}

bool RestoreFromPortal(const QSqlDatabase& db, const SyncSession& session, SyncStop& stop)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        checkStop(stop);
        if (restoreOnce(db, session, stop))
            return true;
    }
    return false;
}

LoginSyncOutcome RunLoginSync(const QSqlDatabase& db, bool newDatabase, const SyncSession& session,
                              SyncStop& stop)
{
    DebugLog(u"begin synthread"_s);
    bool restored = true;
    if (newDatabase) {
        restored = RestoreFromPortal(db, session, stop);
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
            PostPackedQuiet(session.postUrl(), local.posted); // its outcome changes nothing here
            break;
        case Reconcile::Keep:
            break;
        case Reconcile::Restore:
            restored = RestoreFromPortal(db, session, stop);
            break;
        }
    }
    checkStop(stop);
    if (!restored)
        return {false, kRestoreFailedWarning};
    resetUploadFlag(db, stop);
    DebugLog(u"end synthread"_s);
    return {true, QString()};
}

bool UploadOnClose(const QSqlDatabase& db, const SyncSession& session)
{
    try {
        const PortalDigest portal = PortalDigest::parse(HttpGet(session.digestUrl()));
        const LocalDocument local = LocalDocument::build(db, session.cid);
        if (!portal.matches(local.digest) && !session.setUrl.isEmpty()) {
            if (PostPacked(session.postUrl(), local.posted).toLower() != u"success"_s)
                throw HttpError("the portal did not take the sync document");
        }
        writeUploadFlag(db, true);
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

bool CloseTimeUpload(const QSqlDatabase& db, TMessageDispatcher& dispatcher)
{
    const bool uploaded = UploadOnClose(db, SyncSession::current());
    dispatcher.SendRequest(BuildLogout());
    return uploaded;
}
