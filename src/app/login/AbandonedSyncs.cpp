#include "app/login/AbandonedSyncs.h"

#include "base/DebugLog.h"
#include "base/Settings.h"
#include "store/DataModule.h"
#include "sync/SynThread.h"

#include <QDeadlineTimer>
#include <QPointer>

struct AbandonedSyncs::Entry
{
    QPointer<TSynThread> thread;
    QString dropFile;
    bool finished = false;
};

namespace {

// Runs once per thread, from whichever comes first: its finished signal or a settle().
template <typename Entry> void finishEntry(TDataModule1& data, Entry& entry)
{
    if (entry.finished)
        return;
    entry.finished = true;
    if (!entry.dropFile.isEmpty())
        data.DropUserDatabase(entry.dropFile);
    if (entry.thread)
        entry.thread->deleteLater();
}

} // namespace

AbandonedSyncs::AbandonedSyncs(TDataModule1& data) : m_data(data) {}

AbandonedSyncs::~AbandonedSyncs()
{
    // The worker's own HTTP call ends by its time limit; a little more covers its last step.
    const QDeadlineTimer deadline(AppSettings().httpTimeoutMs + 2000);
    for (const auto& entry : m_entries) {
        if (entry->finished || !entry->thread)
            continue;
        if (!entry->thread->wait(deadline)) {
            DebugLog(QStringLiteral("a login sync still runs at exit; its file stays"));
            entry->thread.clear(); // never destroyed while it runs
            entry->finished = true;
            continue;
        }
        TSynThread* thread = entry->thread.data();
        entry->thread.clear();
        finish(entry);
        delete thread; // no event loop will run its deleteLater any more
    }
}

void AbandonedSyncs::add(TSynThread* thread, const QString& dropFile)
{
    thread->setParent(nullptr); // it may outlive the window that started it
    auto entry = std::make_shared<Entry>(Entry{thread, dropFile});
    m_entries.removeIf([](const auto& e) { return e->finished; });
    m_entries << entry;
    if (thread->isFinished()) {
        finish(entry);
        return;
    }
    // The data module lives for the whole run, so the drop happens even after the login
    // window is gone.
    TDataModule1& data = m_data;
    QObject::connect(thread, &QThread::finished, &data,
                     [entry, &data] { finishEntry(data, *entry); });
}

void AbandonedSyncs::settle()
{
    for (const auto& entry : m_entries) {
        if (!entry->finished && entry->thread)
            entry->thread->wait();
        finish(entry);
    }
    m_entries.clear();
}

void AbandonedSyncs::finish(const std::shared_ptr<Entry>& entry)
{
    finishEntry(m_data, *entry);
}
