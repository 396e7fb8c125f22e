#pragma once

#include <QString>

#include <functional>

// The trace hook. It does nothing unless a sink is installed; it may be called on any thread.
using DebugSink = std::function<void(const QString&)>;
void DebugLog(const QString& text);
void SetDebugSink(DebugSink sink);
