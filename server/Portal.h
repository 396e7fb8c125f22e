#pragma once

#include "Accounts.h"
#include "DocumentStore.h"
#include "LoginGate.h"
#include "ServerConfig.h"
#include "SessionRegistry.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// What the portal's handlers share. Each member is safe to use from the HTTP worker threads.
struct PortalContext
{
    const ServerConfig& config;
    const ServerDatabase& database;
    SessionRegistry& sessions;
    DocumentStore& documents;
    LoginGate& logins; // every password the portal checks goes through it
};

// The exchanges the program makes: the sync digest, fetch and post, the login fallback,
// news and the portal link.
void AddPortalExchanges(httplib::Server& server, PortalContext context);

// The HTTP parser refuses a request line with a second "?", which a portal link has whenever
// its target carries a query (/bbs/?source=soft). Its error handler passes such a request
// here; true when it was a portal link and has been answered.
bool AnswerPortalLinkWithQuery(PortalContext context, const httplib::Request& request,
                               httplib::Response& response);

// The pages people see: home, registration, password pages and the pages the program opens.
void AddPortalPages(httplib::Server& server, PortalContext context);

// The shop, on its own port.
void AddShopPages(httplib::Server& server, const ServerConfig& config);

// The digest line of a stored document: MD5 in upper-case hexadecimal, a tab, its version.
QString DigestLine(const QByteArray& document);
