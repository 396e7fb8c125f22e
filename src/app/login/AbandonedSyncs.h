#pragma once

#include <QList>
#include <QString>

#include <memory>

class TDataModule1;
class TSynThread;

// Login sync threads the login window has let go (watchdog, "取消", a new attempt, closing).
// Such a thread may still be inside an HTTP call; it is never waited for on the way out.
// Once it has let go of the database it is deleted, and the file of a database this login had
// just created is dropped then, never while the thread might still use it.
class AbandonedSyncs
{
public:
    explicit AbandonedSyncs(TDataModule1& data);
    // On the way out of the program: waits for the threads still running, at most one HTTP
    // time limit (each is inside one call at most), then finishes those that have ended. One
    // that is still running is left alone with its file rather than destroyed under itself.
    ~AbandonedSyncs();
    AbandonedSyncs(const AbandonedSyncs&) = delete;
    AbandonedSyncs& operator=(const AbandonedSyncs&) = delete;

    // Takes an abandoned thread (already told to stop). dropFile: the account file to delete
    // once the thread has ended, or empty.
    void add(TSynThread* thread, const QString& dropFile);

    // Waits for the threads still running and finishes them now. A new login runs this before
    // it creates or opens an account file, which an old thread might otherwise drop or use.
    void settle();

private:
    struct Entry;
    void finish(const std::shared_ptr<Entry>& entry);

    TDataModule1& m_data;
    QList<std::shared_ptr<Entry>> m_entries;
};
