#pragma once

#include <QSqlDatabase>
#include <QString>

class LoginSession;
class SyncStop;
class TMessageDispatcher;

// The portal values a sync run works with, read once on the GUI thread so that a worker never
// sees them change half-way (a late LOGIN_RESP still replaces the session's cid).
struct SyncSession
{
    QString cid;
    QString getUrl; // syn_get of the login response
    QString setUrl; // syn_set of the login response

    // The values session holds now.
    static SyncSession of(const LoginSession& session);

    // The portal's digest query, the fetch of its copy and the post of the local copy.
    QString digestUrl() const;
    QString fetchUrl() const;
    QString postUrl() const;
};

// The portal's answer to the digest query: "NULL" (no copy) or "<digest>\t<format version>".
struct PortalDigest
{
    QString digest;
    QString version;

    static PortalDigest parse(const QString& reply);
    // Digests are compared without regard to letter case.
    bool matches(const QString& localDigest) const;
};

// The hashed form's digest and the posted form of the local data.
struct LocalDocument
{
    QString digest;
    QString posted;
    QString hashed;

    static LocalDocument build(const QSqlDatabase& db, const QString& cid);
};

// Whether the last close-time upload reached the portal: true when PARAM has no
// UPLOAD_SUCCESS row or its value is not 0.
bool ReadUploadFlag(const QSqlDatabase& db);

// Fetches the portal's copy and reads it in, up to three tries. An empty copy (a portal that
// holds nothing) succeeds without changing anything; a reply without "</syn>" or one that does
// not read fails the try. False after three failed tries (the caller warns
// "网络访问超时，请稍后再试"). Raises SyncStopped once stop is requested. With backUp, the local
// data are backed up before a copy that reads replaces them; a backup that fails raises
// Backups::BackupError and nothing changes.
bool RestoreFromPortal(const QSqlDatabase& db, const SyncSession& session, SyncStop& stop,
                       bool backUp = false);

// How a login sync ended when it was not abandoned.
struct LoginSyncOutcome
{
    bool done = false;
    QString warning; // the message to show on failure; empty for none
};

// The login sync on an open account database: keep the local data, post them, or replace them
// with the portal's copy; on success UPLOAD_SUCCESS is reset to "0". Where keeping or replacing
// would lose changes that the other side made since the base (UPLOAD_SUCCESS "0" and a portal
// copy that moved on; a restore while the local data moved on too), the two are merged
// instead (MergeWithPortal); a merge that fails keeps the local data. Without a base, the
// merge is against an empty base (nothing is deleted). A restore or merge backs the local data
// up first (Backups); when that backup fails, nothing changes and the outcome's warning says
// why. Traces its steps with DebugLog. Raises SyncStopped once stop is requested; no change lands
// after that.
LoginSyncOutcome RunLoginSync(const QSqlDatabase& db, bool newDatabase, const SyncSession& session,
                              SyncStop& stop);

// The upload at close: posts the local document when its digest differs from the portal's and
// a post address is known, then records the outcome in UPLOAD_SUCCESS (1 uploaded or equal,
// 0 on any failure). When the portal's copy moved on since the base (or no base was kept and
// the copy is not the local data), the local data are merged with it and the merge is posted
// instead, so the other machine's changes are kept. The copy
// both sides then hold becomes the base. Shows nothing; true when the portal holds the local
// data.
bool UploadOnClose(const QSqlDatabase& db, const SyncSession& session);

// The close-time upload followed by LOGOUT, as the main window's close runs it after it has
// closed its task tables, for session. True when the portal holds the local data.
bool CloseTimeUpload(const QSqlDatabase& db, TMessageDispatcher& dispatcher,
                     const LoginSession& session);

// The result texts the login sync shows.
inline const QString kPortalBusyWarning = QStringLiteral("网络繁忙，请稍后再试");
inline const QString kRestoreFailedWarning = QStringLiteral("网络访问超时，请稍后再试");
