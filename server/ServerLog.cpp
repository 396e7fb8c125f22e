#include "ServerLog.h"

#include <QDateTime>
#include <QMutex>

#include <atomic>
#include <cstdio>

namespace {

std::atomic_bool quietLog{false};
QMutex logMutex;

void writeLine(const char* level, const QString& text)
{
    if (quietLog)
        return;
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' +
                            level + ' ' + text.toUtf8() + '\n';
    QMutexLocker lock(&logMutex);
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
