#include "sync/SynThread.h"

#include "store/Connection.h"
#include "store/DataModule.h"

#include <QUuid>

using namespace Qt::StringLiterals;

TSynThread::TSynThread(bool newDatabase, const QString& databaseName, SyncSession session,
                       QObject* parent)
    : QThread(parent), m_newDatabase(newDatabase), m_databaseName(databaseName),
      m_session(std::move(session))
{
}

TSynThread::~TSynThread()
{
    // Owners let a running thread go (abandon, then deleteLater on finished); this is the last
    // guard against destroying one that still runs.
    m_stop.request();
    wait();
}

void TSynThread::abandon()
{
    m_stop.request();
}

LoginSyncOutcome TSynThread::sync()
{
    const QString connectionName = u"synthread-"_s + QUuid::createUuid().toString();
    // The login has just opened and checked this file on the shared connection.
    ScopedConnection connection(TDataModule1::UserDatabaseFile(m_databaseName), connectionName,
                                false);
    return RunLoginSync(connection.database(), m_newDatabase, m_session, m_stop);
}

void TSynThread::run()
{
    LoginSyncOutcome outcome;
    try {
        outcome = sync();
    } catch (const SyncStopped&) {
        return;
    } catch (const std::exception& error) {
        // A database failure reaches the user as the engine's message.
        outcome = {false, QString::fromUtf8(error.what())};
    }
    if (m_stop.requested())
        return;
    if (outcome.done)
        emit succeeded();
    else
        emit failed(outcome.warning);
}
