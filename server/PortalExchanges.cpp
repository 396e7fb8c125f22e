#include "Codec.h"
#include "Common.h"
#include "Gbk.h"
#include "HtepMessage.h"
#include "Login.h"
#include "Portal.h"
#include "ServerLog.h"
#include "SyncDocument.h"

#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

namespace {

const char* const kText = "text/plain; charset=utf-8";

QString param(const httplib::Request& request, const char* name)
{
    return QString::fromStdString(request.get_param_value(name));
}

void refuse(httplib::Response& response, int status, const QString& why)
{
    response.status = status;
    response.set_content(why.toStdString(), kText);
}

// The live session of the request's cid, or nullopt after answering 403.
std::optional<Session> liveSession(PortalContext& context, const httplib::Request& request,
                                   httplib::Response& response)
{
    const QString cid = param(request, "cid");
    const auto session = context.sessions.touchAnywhere(cid);
    if (session.failed) {
        refuse(response, 500, QStringLiteral("database failure"));
        return std::nullopt;
    }
    if (!session) {
        LogRefused(
            QStringLiteral("%1 with an unknown session").arg(QString::fromStdString(request.path)));
        refuse(response, 403, QStringLiteral("unknown session"));
    }
    return session.value;
}

void answerDigest(PortalContext& context, const httplib::Request& request,
                  httplib::Response& response)
{
    const auto session = liveSession(context, request, response);
    if (!session)
        return;
    const auto document = context.documents.load(session->name);
    if (document.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    const QString line = document ? DigestLine(*document) : QStringLiteral("NULL");
    response.set_content(line.toStdString(), kText);
}

void answerFetch(PortalContext& context, const httplib::Request& request,
                 httplib::Response& response)
{
    const auto session = liveSession(context, request, response);
    if (!session)
        return;
    const auto document = context.documents.load(session->name);
    if (document.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    response.set_content(PackBody(document.value_or(QByteArray())).toStdString(), kText);
}

void acceptPost(PortalContext& context, const QByteArray& body, httplib::Response& response)
{
    QByteArray posted;
    try {
        posted = UnpackBody(body, kDocumentDecodeLimit);
    } catch (const std::exception& error) {
        LogRefused(QStringLiteral("sync post that does not decode refused (%1)")
                       .arg(QString::fromUtf8(error.what())));
        return refuse(response, 400, QStringLiteral("undecodable"));
    }
    PostedDocument document;
    QString why;
    if (!ParsePostedDocument(posted, &document, &why)) {
        LogRefused(QStringLiteral("sync post refused: %1").arg(why));
        return refuse(response, 400, QStringLiteral("malformed document"));
    }
    // The document is stored for the member whose live session it names, and only then.
    const auto session = context.sessions.touchAnywhere(document.cid);
    if (session.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    if (!session) {
        LogRefused(QStringLiteral("sync post with an unknown session refused"));
        return refuse(response, 403, QStringLiteral("unknown session"));
    }
    if (!context.documents.store(session->name, document.hashed, &why)) {
        LogRefused(
            QStringLiteral("sync document of \"%1\" not stored: %2").arg(session->name, why));
        return refuse(response, 500, QStringLiteral("not stored"));
    }
    LogInfo(QStringLiteral("sync document of \"%1\" stored (%2 bytes)")
                .arg(session->name)
                .arg(document.hashed.size()));
    response.set_content("success", kText);
}

void answerLogin(PortalContext& context, const httplib::Request& request, const QByteArray& body,
                 httplib::Response& response)
{
    try {
        const QByteArray plain = UnpackBody(body);
        const TXMLClientReceive login(Gbk::decode(plain));
        if (login.GetCmd() != QLatin1String("LOGIN"))
            return refuse(response, 400, QStringLiteral("only LOGIN is served here"));
        // The same budgets and the same pool as a LOGIN over UDP.
        const QHostAddress source(QString::fromStdString(request.remote_addr));
        const QString name = login.GetValue(QStringLiteral("uname"));
        LoginOutcome outcome;
        const LoginGate::Verdict verdict = context.logins.run(source, name, [&] {
            AccountStore accounts(context.database, context.config.passwordCost);
            outcome = DecideLogin(accounts, context.sessions, context.config, login, source, {});
            return AttemptOf(outcome);
        });
        if (verdict != LoginGate::Verdict::Started) {
            LogFailedLogin(source, name, LoginGate::reasonOf(verdict));
            outcome = RefusedLogin();
        }
        const QString text = LoginResponseText(outcome, context.config, login.GetSeq());
        response.set_content(PackBody(Gbk::encode(text)).toStdString(), kText);
    } catch (const std::exception& error) {
        LogRefused(QStringLiteral("login post that does not decode refused (%1)")
                       .arg(QString::fromUtf8(error.what())));
        refuse(response, 400, QStringLiteral("undecodable"));
    }
}

// The target of a portal link: everything after "rurl=" in the raw query, so the target's
// own "?" and "&" stay its own. A path on this portal is made absolute.
QString redirectTarget(const PortalContext& context, const httplib::Request& request)
{
    const QString raw = QString::fromStdString(request.target);
    const qsizetype at = raw.indexOf(QLatin1String("rurl="));
    QString target = at < 0 ? QString() : raw.mid(at + 5);
    if (target.isEmpty())
        return context.config.portalUrl() + QLatin1Char('/');
    if (target.startsWith(QLatin1Char('/')) && !target.startsWith(QLatin1String("//")))
        return context.config.portalUrl() + target;
    return target;
}

void answerRedirect(PortalContext& context, const httplib::Request& request,
                    httplib::Response& response)
{
    const QString target = redirectTarget(context, request);
    const QUrl url(target);
    // Only web pages: a link must never forward to a script or a local file.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        LogRefused(QStringLiteral("portal link to a target that is no web page refused"));
        return refuse(response, 400, QStringLiteral("bad target"));
    }
    // The name comes URL-encoded from its GBK bytes (the query parser has undone the %XX).
    const QString name = Gbk::decode(QByteArray::fromStdString(request.get_param_value("n")));
    const auto session = context.sessions.touchAnywhere(param(request, "cid"));
    if (session.failed)
        return refuse(response, 500, QStringLiteral("database failure"));
    if (!session || session->name != name) {
        LogRefused(
            QStringLiteral("portal link for \"%1\" with a session not theirs").arg(name.left(40)));
        const QString page =
            QStringLiteral(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velamo</title></head>"
                "<body><p>登录信息已失效，请重新登录软件后再试。</p><p><a "
                "href=\"%1\">继续访问</a></p>"
                "</body></html>")
                .arg(target.toHtmlEscaped());
        response.status = 403;
        return response.set_content(page.toStdString(), "text/html; charset=utf-8");
    }
    response.set_redirect(url.toString(QUrl::FullyEncoded).toStdString());
}

} // namespace

QString DigestLine(const QByteArray& document)
{
    static const QRegularExpression versionPattern(QStringLiteral("<syn version=\"([^\"]*)\""));
    const auto match = versionPattern.match(QString::fromLatin1(document.left(200)));
    const QString version = match.hasMatch() ? match.captured(1) : QStringLiteral("2.00");
    return Md5Hex(document) + QLatin1Char('\t') + version;
}

bool AnswerPortalLinkWithQuery(PortalContext context, const httplib::Request& request,
                               httplib::Response& response)
{
    if (response.status != 400 || request.path != "/redirect.php")
        return false;
    response.status = 200;
    answerRedirect(context, request, response);
    return true;
}

namespace {

// httplib, as the system library is built, refuses a form post over 8 KB before a plain handler
// runs, and every sync document is larger. A handler with a content reader receives the body
// whole instead, still within the server's payload limit (ServerConfig::maxHttpBody).
template <typename Handle> httplib::Server::HandlerWithContentReader withWholeBody(Handle handle)
{
    return [handle](const httplib::Request& request, httplib::Response& response,
                    const httplib::ContentReader& reader) mutable {
        std::string body;
        reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        handle(request, QByteArray::fromStdString(body), response);
    };
}

} // namespace

void AddPortalExchanges(httplib::Server& server, PortalContext context)
{
    using httplib::Request;
    using httplib::Response;
    server.Get("/cli/syncc.php", [context](const Request& request, Response& response) mutable {
        answerDigest(context, request, response);
    });
    server.Get("/cli/synget.php", [context](const Request& request, Response& response) mutable {
        answerFetch(context, request, response);
    });
    server.Post("/cli/synset.php", withWholeBody([context](const Request&, const QByteArray& body,
                                                           Response& response) mutable {
                    acceptPost(context, body, response);
                }));
    server.Post("/cgi-bin/get_post",
                withWholeBody([context](const Request& request, const QByteArray& body,
                                        Response& response) mutable {
                    answerLogin(context, request, body, response);
                }));
    server.Get("/cli/news.php", [context](const Request&, Response& response) {
        response.set_content(context.config.news.toStdString(), kText);
    });
    server.Get("/redirect.php", [context](const Request& request, Response& response) mutable {
        answerRedirect(context, request, response);
    });
}
