/*
 * Keeps one trace sink under a mutex; every call and every replacement holds it.
 */
#include "base/DebugLog.h"

#include <QMutex>

namespace {
QMutex sinkMutex;
DebugSink debugSink;
} // namespace

void DebugLog(const QString& text)
{
    QMutexLocker lock(&sinkMutex);
    if (debugSink)
        debugSink(text);
}

void SetDebugSink(DebugSink sink)
{
    QMutexLocker lock(&sinkMutex);
    debugSink = std::move(sink);
}
