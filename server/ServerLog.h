#pragma once

#include <QString>

// The server's log: one line per event on stderr, with a time stamp. Passwords and codec keys
// never reach it. Tests may silence it.
void LogInfo(const QString& text);
// A request or datagram the server refused (a limit, a check); always says what and why.
void LogRefused(const QString& text);
// A fault of the server itself (a database query that failed); the request is answered as a
// failure.
void LogError(const QString& text);
void SetLogQuiet(bool quiet);

// Members choose names, messages and paths that reach the log: a control character (a line
// break above all) could forge a line of its own, so each is written as \xHH (or \uHHHH beyond
// Latin-1). Every line goes through it.
QString EscapeForLog(const QString& text);
