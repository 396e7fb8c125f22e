#include "sync/RestoreAction.h"

#include "net/Http.h"
#include "net/LoginSession.h"
#include "store/Backups.h"
#include "store/Transaction.h"
#include "sync/SyncBase.h"
#include "sync/SyncDocument.h"
#include "sync/SyncFlows.h"
#include "widgets/Dialogs.h"

using namespace Qt::StringLiterals;

void RestoreOnDemand(const QSqlDatabase& db, const LoginSession& session,
                     const std::function<void()>& reloadTasks)
{
    if (!AskYesNo(u"提示"_s,
                  u"本功能可以帮你把本软件恢复到你最后一次登录的状态，是否真的要恢复系统？"
                  u"(注:本功能不可逆)"_s))
        return;
    const SyncSession sync = SyncSession::of(session);
    if (sync.getUrl.isEmpty())
        return;
    try {
        // One fetch, no retry; an empty reply is no document and fails the read. The copy
        // read in is the base of later merges, landed with the rows or not at all.
        const QString copy = HttpGetPacked(sync.fetchUrl());
        Backups::Take(db, Backups::Reason::Restore);
        Transaction transaction(db);
        ReplaceSyncTables(db, copy, nullptr, false);
        StoreSyncBase(db, copy);
        transaction.commit();
        if (reloadTasks)
            reloadTasks();
    } catch (const Backups::BackupError& error) {
        ShowWarning(Backups::FailureMessage(error));
        return;
    } catch (const std::exception&) {
        ShowWarning(u"恢复失败"_s);
        return;
    }
    ShowInfo(u"恢复成功"_s);
}
