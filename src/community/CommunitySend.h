#pragma once

#include <QString>

#include <functional>
#include <optional>

class TMessageDispatcher;
class TXMLClientSend;

// How the community windows reach the message server: the dispatcher in the program
// (SenderOf), a recorder in tests.
struct RequestSender
{
    // Queues one request under the next sequence number. Returns that number's text; none when
    // the request was not queued (it would not fit one datagram), and the window says so.
    std::function<std::optional<QString>(const TXMLClientSend& request)> send;
    // The text the request would go as if it were sent next: for measuring it first.
    std::function<QString(const TXMLClientSend& request)> preview;
};

// The sender that queues on the dispatcher, which must outlive it.
RequestSender SenderOf(TMessageDispatcher& dispatcher);
