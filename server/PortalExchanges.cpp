/*
 * Serves the HTTP exchanges the client program makes alongside its UDP messages: the sync digest
 * and fetch of a member's stored document, the sync post, a login fallback over HTTP, the news
 * text and the portal link. Handlers that act for a member first turn the request's cid into a
 * live session through liveSession, which writes the 403 or 500 answer itself, so a handler only
 * checks the optional and returns. AddPortalExchanges copies the PortalContext into each route's
 * lambda, so every handler reaches the same registry, document store, login gate and issued links.
 * The login fallback unpacks a GBK body and decides it the way a UDP login is decided, under the
 * login gate's budgets.
 */
#include "IssuedLinks.h"
#include "Login.h"
#include "Portal.h"
#include "ServerLog.h"
#include "SyncUpload.h"
#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "protocol/Codec.h"
#include "protocol/HtepMessage.h"

#include <QRegularExpression>
#include <QUrl>

#include "HttpListener.h"

namespace {

const char* const kText = "text/plain; charset=utf-8";

QString param(const http::Request& request, const char* name)
{
    return QString::fromStdString(request.param(name));
}

// Sets the status and a short plain-text reason; callers return right after, so nothing overwrites
// it.
void refuse(http::Response& response, int status, const QString& why)
{
    response.status = status;
    response.setContent(why.toStdString(), kText);
}

// The live session of the request's cid, or nullopt after answering 403.
std::optional<Session> liveSession(PortalContext& context, const http::Request& request,
                                   http::Response& response)
{
    // A database failure is kept apart from an unknown cid: the first answers 500, the second 403.
    const QString cid = param(request, "cid");
    const auto session = context.sessions.touchAnywhere(cid);
    if (session.failed) {
        refuse(response, 500, QStringLiteral("database failure"));
        return std::nullopt;
    }
    // The 403 is written here and the empty value falls through to the return, so callers see
    // nullopt either way.
    if (!session) {
        LogRefused(
            QStringLiteral("%1 with an unknown session").arg(QString::fromStdString(request.path)));
        refuse(response, 403, QStringLiteral("unknown session"));
    }
    return session.value;
}

void answerDigest(PortalContext& context, const http::Request& request, http::Response& response)
{
    const auto session = liveSession(context, request, response);
    if (!session)
        return;
    // The document is looked up by the session's member name, never by a name in the query, so a
    // member reaches only their own.
    const auto document = context.documents.load(session->name);
    if (document.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    // With nothing stored the line is the literal NULL, which the client can tell apart from a
    // digest.
    const QString line = document ? DigestLine(*document) : QStringLiteral("NULL");
    response.setContent(line.toStdString(), kText);
}

void answerFetch(PortalContext& context, const http::Request& request, http::Response& response)
{
    const auto session = liveSession(context, request, response);
    if (!session)
        return;
    const auto document = context.documents.load(session->name);
    if (document.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    // A missing document is sent as a packed empty body rather than an error; packing uses the
    // configured payload key, the same one the login post is unpacked with.
    response.setContent(
        PackBody(document.value_or(QByteArray()), context.config.payloadKey()).toStdString(),
        kText);
}

void answerLogin(PortalContext& context, const http::Request& request, const QByteArray& body,
                 http::Response& response)
{
    try {
        // Unpacking, GBK decoding or parsing may throw; any std::exception below ends in the 400
        // "undecodable" answer.
        const QByteArray plain = UnpackBody(body, context.config.payloadKey());
        const TXMLClientReceive login(Gbk::decode(plain));
        if (login.GetCmd() != QLatin1String("LOGIN"))
            return refuse(response, 400, QStringLiteral("only LOGIN is served here"));
        // The same budgets and the same pool as a LOGIN over UDP.
        const QHostAddress source(QString::fromStdString(request.remoteAddress));
        const QString name = login.GetValue(QStringLiteral("uname"));
        LoginOutcome outcome;
        // The closure runs only when the gate starts it, so it builds its own AccountStore and
        // reports through AttemptOf whether the password matched.
        const LoginGate::Verdict verdict = context.logins.run(source, name, [&] {
            AccountStore accounts(context.database, context.config.passwordCost);
            outcome = DecideLogin(accounts, context.sessions, context.config, login, source, {});
            return AttemptOf(outcome);
        });
        // A held-back login is logged and answered as an ordinary refusal, in the same packed
        // response form as a real one.
        if (verdict != LoginGate::Verdict::Started) {
            LogHeldBackLogin(source, name, verdict);
            outcome = RefusedLogin();
        }
        // The answer carries the request's seq and is GBK-encoded and packed the same way as the
        // request.
        const QString text = LoginResponseText(outcome, context.config, login.GetSeq());
        response.setContent(PackBody(Gbk::encode(text), context.config.payloadKey()).toStdString(),
                            kText);
    } catch (const std::exception& error) {
        LogRefused(QStringLiteral("login post that does not decode refused (%1)")
                       .arg(QString::fromUtf8(error.what())));
        refuse(response, 400, QStringLiteral("undecodable"));
    }
}

// The target of a portal link: everything after "rurl=" in the raw query, so the target's
// own "?" and "&" stay its own. A path on this portal is made absolute.
QString redirectTarget(const PortalContext& context, const http::Request& request)
{
    const QString raw = QString::fromStdString(request.target);
    const qsizetype at = raw.indexOf(QLatin1String("rurl="));
    QString target = at < 0 ? QString() : raw.mid(at + 5);
    if (target.isEmpty())
        return context.config.portalUrl() + QLatin1Char('/');
    // "/album/" becomes the portal URL plus "/album/"; "//host/x" is left as it is.
    if (target.startsWith(QLatin1Char('/')) && !target.startsWith(QLatin1String("//")))
        return context.config.portalUrl() + target;
    return target;
}

// A page that shows target as a link for the member to follow or not.
void showLink(http::Response& response, int status, const QString& why, const QString& target)
{
    // Only target is escaped, and it fills both %2 places; why is inserted as given and the
    // callers here pass fixed strings.
    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velamo</title>"
                       "</head><body><p>%1</p><p><a href=\"%2\" rel=\"noopener noreferrer\">%2"
                       "</a></p></body></html>")
            .arg(why, target.toHtmlEscaped());
    response.status = status;
    response.setContent(page.toStdString(), "text/html; charset=utf-8");
}

void answerRedirect(PortalContext& context, const http::Request& request, http::Response& response)
{
    const QString target = redirectTarget(context, request);
    // The scheme check below runs on the parsed URL, so a target without a scheme such as
    // "//host/x" is refused here.
    const QUrl url(target);
    // Only web pages: a link must never forward to a script or a local file.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        LogRefused(QStringLiteral("portal link to a target that is no web page refused"));
        return refuse(response, 400, QStringLiteral("bad target"));
    }
    // The name comes URL-encoded from its GBK bytes (the query parser has undone the %XX).
    const QString name = Gbk::decode(QByteArray::fromStdString(request.param("n")));
    const auto session = context.sessions.touchAnywhere(param(request, "cid"));
    if (session.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    // An unknown cid, or one belonging to another member, shows the link with 403 instead of
    // forwarding.
    if (!session || session->name != name) {
        LogRefused(
            QStringLiteral("portal link for \"%1\" with a session not theirs").arg(name.left(40)));
        return showLink(response, 403, QStringLiteral("登录信息已失效，请重新登录软件后再试。"),
                        target);
    }
    // Forwarding goes only where this server itself sent the member; any other address is
    // shown for the member to judge, never followed on the portal's word.
    if (!IsOwnPage(url, context.config) && !context.links.contains(target)) {
        LogRefused(QStringLiteral("portal link to an address this server did not issue shown, "
                                  "not followed"));
        return showLink(response, 200,
                        QStringLiteral("这个链接不是本站发出的，为了您的安全没有自动打开。"
                                       "如果您信任它，可以点击下面的地址访问："),
                        target);
    }
    // Forwards to the fully encoded form of the parsed URL, not the raw query text.
    response.setRedirect(url.toString(QUrl::FullyEncoded).toStdString());
}

} // namespace

std::optional<Session> PortalSession(PortalContext& context, const http::Request& request,
                                     http::Response& response)
{
    return liveSession(context, request, response);
}

QString DigestLine(const QByteArray& document)
{
    // Only the first 200 bytes are searched, read as Latin-1 so every byte maps to a character; a
    // document starting with <syn version="3.1" gives the MD5 hex, a tab and "3.1", and one
    // without the attribute gets "2.00".
    static const QRegularExpression versionPattern(QStringLiteral("<syn version=\"([^\"]*)\""));
    const auto match = versionPattern.match(QString::fromLatin1(document.left(200)));
    const QString version = match.hasMatch() ? match.captured(1) : QStringLiteral("2.00");
    return Md5Hex(document) + QLatin1Char('\t') + version;
}

// Each lambda holds its own copy of context and is mutable because the handlers take a non-const
// PortalContext&.
void AddPortalExchanges(HttpListener& server, PortalContext context)
{
    using http::Request;
    using http::Response;
    server.get("/cli/syncc.php", [context](const Request& request, Response& response) mutable {
        answerDigest(context, request, response);
    });
    server.get("/cli/synget.php", [context](const Request& request, Response& response) mutable {
        answerFetch(context, request, response);
    });
    // The sync post gets a fresh SyncUpload per request, built with the context and the sender's
    // address; that object receives the body instead of a handler here.
    server.postUpload("/cli/synset.php", [context](const Request& request) {
        return std::make_unique<SyncUpload>(context, QString::fromStdString(request.remoteAddress));
    });
    server.post("/cgi-bin/get_post", [context](const Request& request, Response& response) mutable {
        answerLogin(context, request, QByteArray::fromStdString(request.body), response);
    });
    server.get("/cli/news.php", [context](const Request&, Response& response) {
        response.setContent(context.config.news.toStdString(), kText);
    });
    server.get("/redirect.php", [context](const Request& request, Response& response) mutable {
        answerRedirect(context, request, response);
    });
}
