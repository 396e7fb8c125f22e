#pragma once

#include <QString>

#include <functional>

// How the community windows reach the message server: queue one finished htep request
// (TMessageDispatcher::SendRequest in the program, a recorder in tests).
using SendRequestFn = std::function<void(const QString& request)>;
