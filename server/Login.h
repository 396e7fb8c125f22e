#pragma once

#include "Accounts.h"
#include "LoginGate.h"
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

// Decides a LOGIN from source and opens the session (at endpoint, when valid) on success; a
// password hash weaker than a new one is renewed on the way. Checking the password is slow on
// purpose (Argon2id), so callers run it on the LoginGate's pool.
LoginOutcome DecideLogin(AccountStore& accounts, SessionRegistry& sessions,
                         const ServerConfig& config, const TXMLClientReceive& request,
                         const QHostAddress& source, const Endpoint& endpoint);

// The answer to a LOGIN the gate did not let through, decided without hashing.
LoginOutcome RefusedLogin();

// What a login's outcome tells the gate of the password.
LoginGate::Attempt AttemptOf(const LoginOutcome& outcome);

// The one log line of every failed password (or unknown account), for tools that watch the
// log (fail2ban):
//   TIME refused login failed from ADDRESS for "NAME": REASON
// The address comes before anything the client chose. Nothing else writes "login failed":
// many members behind one NAT address must not have it banned for their correct logins.
void LogFailedLogin(const QHostAddress& source, const QString& name, const QString& reason);

// The line of a login the gate did not let through (budget spent, busy), in another form than
// a failed password's, so that tools banning on failed passwords ignore it:
//   TIME refused login from ADDRESS for "NAME" held back: REASON
void LogHeldBackLogin(const QHostAddress& source, const QString& name, LoginGate::Verdict verdict);

// The LOGIN_RESP text of an outcome.
QString LoginResponseText(const LoginOutcome& outcome, const ServerConfig& config,
                          const QString& seq);
