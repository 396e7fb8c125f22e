#pragma once

#include "Accounts.h"
#include "DocumentStore.h"
#include "LoginGate.h"
#include "RateBudget.h"
#include "ServerConfig.h"
#include "SessionRegistry.h"

class DecodeBudget;
class IssuedLinks;

class HttpListener;
namespace http {
struct Request;
struct Response;
} // namespace http

// What the portal's handlers share. Each member is safe to use from the HTTP worker threads.
struct PortalContext
{
    const ServerConfig& config;
    const ServerDatabase& database;
    SessionRegistry& sessions;
    DocumentStore& documents;
    LoginGate& logins;            // every password the portal checks goes through it
    DecodeBudget& uploads;        // the memory of the sync posts being decoded
    const IssuedLinks& links;     // where the link page may forward
    RateBudget& registrations;    // accounts registered per address
    RateBudget& uploadsByAddress; // document bytes stored per address
    RateBudget& uploadsByAccount; // and per account
};

// The exchanges the program makes: the sync digest, fetch and post, the login fallback,
// news and the portal link.
void AddPortalExchanges(HttpListener& server, PortalContext context);

// The pages people see: home, registration, password pages and the pages the program opens.
void AddPortalPages(HttpListener& server, PortalContext context);

// The shop, on its own port.
void AddShopPages(HttpListener& server, const ServerConfig& config);

// The live session of the request's cid, or nullopt after answering 403 (or 500).
std::optional<Session> PortalSession(PortalContext& context, const http::Request& request,
                                     http::Response& response);

// The digest line of a stored document: MD5 in upper-case hexadecimal, a tab, its version.
QString DigestLine(const QByteArray& document);
