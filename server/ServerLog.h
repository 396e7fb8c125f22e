#pragma once

#include <QString>

// The server's log: one line per event on stderr, with a time stamp. Passwords and codec keys
// never reach it. Tests may silence it.
void LogInfo(const QString& text);
// A request or datagram the server refused (a limit, a check); always says what and why.
void LogRefused(const QString& text);
void SetLogQuiet(bool quiet);
