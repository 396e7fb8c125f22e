/*
 * Writes time-stamped, escaped log lines to stderr or to a test sink, and condenses refusals that
 * repeat. LogInfo, LogRefused and LogError all pass through writeLine, which drops lines when
 * quiet unless a sink is set. LogRefusedRepeated keeps a table keyed by source and kind: the first
 * refusal of an interval is written in full, later ones are only counted. Each count is written
 * either by the next refusal after its interval ends or by FlushRepeatedLog sweeping ended
 * intervals. logMutex guards the sink and repeatsMutex the table; count lines are always written
 * after the table lock is released.
 */
#include "ServerLog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <cstdio>

namespace {

std::atomic_bool quietLog{false};
QMutex logMutex;
std::function<void(const QByteArray&)> logSink; // under logMutex
// Mirrors whether logSink holds a function, so the quiet check can run without taking logMutex.
std::atomic_bool sinkSet{false};

// The repeated refusals of the current intervals, per source and kind.
struct Repeats
{
    // Monotonic milliseconds from QDeadlineTimer::current when the interval began.
    qint64 startMs = 0;
    int more = 0; // counted, not yet written
};
QMutex repeatsMutex;
QHash<QString, Repeats> repeats; // key: source, a tab, kind
// Atomic so tests can shorten it while other threads log.
std::atomic<qint64> repeatIntervalMs{60 * 1000};
// Above this many sources and kinds at once, the rest are counted together.
constexpr qsizetype kMaxRepeatKeys = 4096;
// Once the table is full, new sources fold under this one with their own kind, so a flood of new
// addresses adds at most one entry per kind.
const QString kOtherSources = QStringLiteral("other addresses");

} // namespace

QString EscapeForLog(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        // Line and paragraph separators are not in the Other_Control category, so they are tested
        // separately.
        const bool breaks = c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        if (c.category() != QChar::Other_Control && !breaks) {
            line += c;
        } else if (c.unicode() < 0x100) {
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return line;
}

namespace {

void writeLine(const char* level, const QString& text)
{
    // Quiet silences stderr only; a sink still receives every line.
    if (quietLog && !sinkSet)
        return;
    // The line is built and escaped before the lock is taken, so the critical section holds only
    // the write.
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' +
                            level + ' ' + EscapeForLog(text).toUtf8() + '\n';
    // Serialises writers so lines from different threads never interleave, and the sink cannot be
    // replaced during a call.
    QMutexLocker lock(&logMutex);
    if (logSink) {
        logSink(line);
        return;
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void LogInfo(const QString& text)
{
    writeLine("info", text);
}

void LogRefused(const QString& text)
{
    writeLine("refused", text);
}

void LogError(const QString& text)
{
    writeLine("error", text);
}

void SetLogQuiet(bool quiet)
{
    quietLog = quiet;
}

void SetLogSink(std::function<void(const QByteArray& line)> sink)
{
    QMutexLocker lock(&logMutex);
    logSink = std::move(sink);
    sinkSet = bool(logSink);
}

namespace {

void writeRepeats(const QString& key, int more, qint64 intervalMs)
{
    const qsizetype tab = key.indexOf(QLatin1Char('\t'));
    LogRefused(QStringLiteral("%1 more from %2 in %3 s: %4")
                   .arg(more)
                   .arg(key.left(tab))
                   .arg(intervalMs / 1000)
                   .arg(key.mid(tab + 1)));
}

} // namespace

void LogRefusedRepeated(const QString& source, const QString& kind, const QString& text)
{
    if (quietLog && !sinkSet)
        return;
    const qint64 now = QDeadlineTimer::current().deadline();
    const qint64 interval = repeatIntervalMs;
    QString key = source + QLatin1Char('\t') + kind;
    {
        QMutexLocker lock(&repeatsMutex);
        // Only a key not yet present is folded, so sources already tracked keep their own counts.
        if (!repeats.contains(key) && repeats.size() >= kMaxRepeatKeys)
            key = kOtherSources + QLatin1Char('\t') + kind;
        auto found = repeats.find(key);
        // Within the interval the refusal is only counted, not written.
        if (found != repeats.end() && now - found->startMs < interval) {
            ++found->more;
            return;
        }
        // A new key or an ended interval: the old count is carried out to be written, and a fresh
        // interval starts at zero.
        int more = 0;
        if (found != repeats.end())
            more = found->more;
        repeats.insert(key, Repeats{now, 0});
        // Unlocked before writing, because writeLine takes logMutex and needs no part of the
        // table.
        lock.unlock();
        // The count of the ended interval is written before the first line of the new one.
        if (more > 0)
            writeRepeats(key, more, interval);
    }
    LogRefused(text);
}

void FlushRepeatedLog(bool everything)
{
    const qint64 now = QDeadlineTimer::current().deadline();
    const qint64 interval = repeatIntervalMs;
    QList<std::pair<QString, int>> due;
    {
        QMutexLocker lock(&repeatsMutex);
        // Ended entries are removed even when their count is zero, so the table holds only open
        // intervals.
        repeats.removeIf([&](const auto& entry) {
            if (!everything && now - entry.value().startMs < interval)
                return false;
            if (entry.value().more > 0)
                due.append({entry.key(), entry.value().more});
            return true;
        });
    }
    for (const auto& [key, more] : std::as_const(due))
        writeRepeats(key, more, interval);
}

void SetRepeatedLogInterval(qint64 ms)
{
    repeatIntervalMs = ms;
}
