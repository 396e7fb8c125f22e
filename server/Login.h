#pragma once

#include "Accounts.h"
#include "ServerConfig.h"
#include "SessionRegistry.h"

class TXMLClientReceive;

// The answer to a LOGIN, shared by the UDP message server and the portal's login fallback.
struct LoginOutcome
{
    QString res;    // "0", "101", "102", "103", "action", or "1" when the server is full or failed
    QString action; // "update" with res "action"
    QString cid;    // the new session's customer id with res "0"
    QString location;
};

// Decides a LOGIN and opens the session on success; a password hash weaker than a new one is
// renewed on the way. Checking the password is slow on purpose
// (Argon2id), so callers on the message thread run it away from that thread.
LoginOutcome DecideLogin(AccountStore& accounts, SessionRegistry& sessions,
                         const ServerConfig& config, const TXMLClientReceive& request,
                         const Endpoint& endpoint);

// The LOGIN_RESP text of an outcome.
QString LoginResponseText(const LoginOutcome& outcome, const ServerConfig& config,
                          const QString& seq);
