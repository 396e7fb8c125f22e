#include "RestoreAction.h"

#include "Dialogs.h"
#include "Http.h"
#include "SyncDocument.h"
#include "SyncFlows.h"

using namespace Qt::StringLiterals;

void RestoreOnDemand(const QSqlDatabase& db, const std::function<void()>& reloadTasks)
{
    if (!AskYesNo(u"提示"_s,
                  u"本功能可以帮你把本软件恢复到你最后一次登录的状态，是否真的要恢复系统？"
                  u"(注:本功能不可逆)"_s))
        return;
    const SyncSession session = SyncSession::current();
    if (session.getUrl.isEmpty())
        return;
    try {
        // One fetch, no retry; an empty reply is no document and fails the read.
        ReadSyncDocument(db, HttpGetPacked(session.fetchUrl()));
        if (reloadTasks)
            reloadTasks();
    } catch (const std::exception&) {
        ShowWarning(u"恢复失败"_s);
        return;
    }
    ShowInfo(u"恢复成功"_s);
}
