#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The server's log: one line per event on stderr, with a time stamp. Passwords and codec keys
// never reach it. Tests may silence it.
void LogInfo(const QString& text);
// A request or datagram the server refused (a limit, a check); always says what and why.
void LogRefused(const QString& text);
// A fault of the server itself (a database query that failed); the request is answered as a
// failure.
void LogError(const QString& text);
void SetLogQuiet(bool quiet);

// A refusal that a source may repeat thousands of times a second (bogus datagrams, forged
// sessions, logins held back): the first of kind from source in an interval is written as
// usual, the rest are counted and written as one line when the interval is over:
//   TIME refused N more from SOURCE in 60 s: KIND
// Failed passwords never go through here: each keeps its own line.
void LogRefusedRepeated(const QString& source, const QString& kind, const QString& text);
// Writes the counts of intervals that are over (the message server calls it every second);
// all of them when everything is true (tests, shutdown).
void FlushRepeatedLog(bool everything = false);
// The length of an interval, in milliseconds (tests shorten it).
void SetRepeatedLogInterval(qint64 ms);
// Hands every line (quiet or not) to sink instead of stderr, for tests that read the log; an
// empty sink writes to stderr again.
void SetLogSink(std::function<void(const QByteArray& line)> sink);

// Members choose names, messages and paths that reach the log: a control character (a line
// break above all) could forge a line of its own, so each is written as \xHH (or \uHHHH beyond
// Latin-1). Every line goes through it.
QString EscapeForLog(const QString& text);
