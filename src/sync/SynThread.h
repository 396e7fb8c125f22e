#pragma once

#include "sync/SyncFlows.h"
#include "sync/SyncStop.h"

#include <QString>
#include <QThread>

// The login sync, run off the GUI thread on a database connection of its own (the same account
// file as the shared connection). The owner connects its signals, then calls start(); a run
// that fails at once would otherwise report to nobody. Its effects reach the login window as
// queued signals, delivered on the GUI thread:
//   succeeded()        the sync is done; the login may close with OK;
//   failed(warning)    it failed; warning is the text to show (empty for none). Emitted after
//                      the worker's connection is closed, so a new file may be dropped at once.
//
// abandon() (the watchdog, "取消", closing the window) makes the run stop at its next step; from
// the moment abandon() returns no change of the run reaches the database and no signal above
// is emitted. finished() still comes when the worker has let go of the file.
class TSynThread final : public QThread
{
    Q_OBJECT

public:
    // session: the portal values of the login, read by the owner on the GUI thread.
    TSynThread(bool newDatabase, const QString& databaseName, SyncSession session,
               QObject* parent = nullptr);
    ~TSynThread() override;

    bool newDatabase() const { return m_newDatabase; }
    const QString& databaseName() const { return m_databaseName; }

    void abandon();
    bool isAbandoned() const { return m_stop.requested(); }

signals:
    void succeeded();
    void failed(const QString& warning);

protected:
    void run() override;

private:
    LoginSyncOutcome sync();

    const bool m_newDatabase;
    const QString m_databaseName;
    const SyncSession m_session;
    SyncStop m_stop;
};
