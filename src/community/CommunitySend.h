#pragma once

#include <QString>

#include <functional>

// How the community windows reach the message server: queue one finished htep request
// (TMessageDispatcher::SendRequest in the program, a recorder in tests). False: the request
// was not queued (it would not fit one datagram), and the window says so.
using SendRequestFn = std::function<bool(const QString& request)>;
