#pragma once

#include <QSqlDatabase>

#include <functional>

class LoginSession;

// The restore on demand ("数据恢复(&Q)"): after a Yes to the confirmation, replaces the local
// tables with the portal's copy, all or nothing, then lets the main window reopen its task
// table (reloadTasks) and says "恢复成功"; any failure says "恢复失败" and changes nothing.
// The fetch address is session's; without one (no login yet) it ends silently after the
// question. The local data
// are backed up before the copy replaces them; a backup that cannot be written says so and
// changes nothing.
void RestoreOnDemand(const QSqlDatabase& db, const LoginSession& session,
                     const std::function<void()>& reloadTasks);
