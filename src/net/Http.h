#pragma once

#include <QString>

#include <stdexcept>

// Synchronous HTTP calls to the portal. Each call runs its own QNetworkAccessManager in a
// local event loop on the calling thread (the GUI thread or a worker thread) and fails after
// AppSettings().httpTimeoutMs. User input is held back while the GUI thread waits.

// A failed call: "An error occurred!" for a status other than 200, otherwise the network's
// own message.
class HttpError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// POSTs the packed body of text (form-urlencoded). Status 200: the decoded reply; anything
// else, or any failure: empty text. Never throws.
QString PostPackedQuiet(const QString& url, const QString& text);

// The same request. A reply of 32 characters or fewer comes back as it stands ("success");
// a longer one is decoded as a packed body. Every failure throws HttpError
// ("An error occurred!").
QString PostPacked(const QString& url, const QString& text);

// GETs url and returns the reply text. A status other than 200 throws "An error occurred!";
// a network failure or timeout throws HttpError with the network's message.
QString HttpGet(const QString& url);

// GETs a packed body (the sync document) and decodes it whole, up to kDocumentDecodeLimit.
// Failures as HttpGet; a reply that does not decode throws CodecError.
QString HttpGetPacked(const QString& url);
