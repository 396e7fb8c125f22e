/*
 * Runs blocking HTTP requests and turns their replies into text. runRequest waits in a local event
 * loop until the reply finishes or the deadline aborts it. It then reports either a status with
 * body and content type, or a network error. The packed posts encode the text to GBK and pack it
 * with the settings' codec key. The GETs read the reply by its charset or unpack it, and each
 * public call chooses whether a failure shows as empty text or as HttpError.
 */
#include "net/Http.h"

#include "base/Gbk.h"
#include "base/Settings.h"
#include "protocol/Codec.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Replies of this many characters or fewer are taken as plain status text rather than a packed
// body.
constexpr qsizetype kBodyPrefixLength = 32;
const char kFailureText[] = "An error occurred!";

struct HttpResult
{
    bool answered = false; // a status line arrived
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QString networkError; // set when no status arrived (refused, timed out, ...)
};

HttpResult runRequest(const QString& url, const QByteArray* postBody)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (postBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(postBody ? manager.post(request, *postBody)
                                                  : manager.get(request));
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    // At the deadline the reply is aborted, which finishes it and so quits the loop; timedOut
    // marks the result as a timeout instead of reporting the abort's own error.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(AppSettings().httpTimeoutMs);
    // Checked first so the loop is not left waiting for a finished signal that has already gone
    // out.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut || !status.isValid()) {
        result.networkError =
            timedOut ? QStringLiteral("The request timed out") : reply->errorString();
        return result;
    }
    result.answered = true;
    result.status = status.toInt();
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    return result;
}

// The reply as text: by the charset the server names, UTF-8 when it names none.
QString replyText(const HttpResult& result)
{
    // The offset is found in a lowercased copy of the same length and then used on the original.
    // "text/html; Charset=\"GBK\"" yields GBK once the quotes are removed, and a name the decoder
    // does not know falls back to UTF-8.
    const qsizetype at = result.contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = result.contentType.mid(at + 8);
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset.truncate(end);
        charset = charset.replace('"', QByteArray()).trimmed();
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(result.body);
    }
    return QString::fromUtf8(result.body);
}

HttpResult postPacked(const QString& url, const QString& text)
{
    const QByteArray body = PackBody(Gbk::encode(text), AppSettings().codecKey);
    return runRequest(url, &body);
}

QString unpackText(const QByteArray& body, qsizetype limit)
{
    return Gbk::decode(UnpackBody(body, AppSettings().codecKey, limit));
}

} // namespace

QString PostPackedQuiet(const QString& url, const QString& text)
{
    try {
        const HttpResult result = postPacked(url, text);
        if (!result.answered || result.status != 200)
            return {};
        return unpackText(result.body, kMessageDecodeLimit);
    } catch (const std::exception&) {
        return {};
    }
}

QString PostPacked(const QString& url, const QString& text)
{
    HttpResult result;
    try {
        result = postPacked(url, text);
    } catch (const std::exception&) {
        throw HttpError(kFailureText);
    }
    if (!result.answered || result.status != 200)
        throw HttpError(kFailureText);
    const QString reply = replyText(result);
    // "success" is 7 characters and comes back unchanged; anything longer must unpack, and a body
    // that does not unpack becomes HttpError.
    if (reply.size() <= kBodyPrefixLength)
        return reply;
    try {
        return unpackText(result.body, kMessageDecodeLimit);
    } catch (const CodecError&) {
        throw HttpError(kFailureText);
    }
}

QString HttpGet(const QString& url)
{
    const HttpResult result = runRequest(url, nullptr);
    // With no status, the network's own message goes into the error; any status other than 200
    // gets the fixed text.
    if (!result.answered)
        throw HttpError(result.networkError.toStdString());
    if (result.status != 200)
        throw HttpError(kFailureText);
    return replyText(result);
}

QString HttpGetPacked(const QString& url)
{
    const HttpResult result = runRequest(url, nullptr);
    if (!result.answered)
        throw HttpError(result.networkError.toStdString());
    if (result.status != 200)
        throw HttpError(kFailureText);
    // A sync document must come back whole: it is decoded up to the document cap, never cut.
    return unpackText(result.body, kDocumentDecodeLimit);
}
