/*
 * Decides a LOGIN in a fixed order: the tool version, the account lookup, the password, a hash
 * renewal, the frozen flag, and finally the session. It stops at the first refusal, with a res
 * code that AttemptOf turns into what the LoginGate counts. The other functions write the log
 * lines for refused logins and build the LOGIN_RESP text from an outcome.
 */
#include "Login.h"

#include "ServerLog.h"
#include "protocol/HtepMessage.h"

namespace {

// Versions are decimal numbers ("2.00"); what does not read as one is older than any.
bool olderThan(const QString& version, const QString& minimum)
{
    bool ok = false;
    const double value = version.toDouble(&ok);
    // For example, with the minimum "2.00", "1.99" is older and "2.00" is not, because of the 1e-9
    // slack. A version that does not parse, such as an empty one, always counts as older.
    return !ok || value + 1e-9 < minimum.toDouble();
}

} // namespace

LoginOutcome DecideLogin(AccountStore& accounts, SessionRegistry& sessions,
                         const ServerConfig& config, const TXMLClientReceive& request,
                         const QHostAddress& source, const Endpoint& endpoint)
{
    LoginOutcome outcome;
    if (olderThan(request.GetValue(QStringLiteral("tool_version")), config.minToolVersion)) {
        outcome.res = QStringLiteral("action");
        outcome.action = QStringLiteral("update");
        return outcome;
    }
    // The message reader trims values; account names never have blanks at their ends.
    const QString name = request.GetValue(QStringLiteral("uname"));
    const auto stored = accounts.storedPassword(name);
    // failed means the database lookup failed; an empty lookup without failed means the account
    // does not exist.
    if (stored.failed) {
        // A fault of the server, not of the member: the client reports a failed login.
        outcome.res = QStringLiteral("1");
        return outcome;
    }
    if (!stored) {
        outcome.res = QStringLiteral("101");
        LogFailedLogin(source, name, QStringLiteral("no such account"));
        return outcome;
    }
    if (!PasswordMatches(request.GetValue(QStringLiteral("upass")), *stored)) {
        outcome.res = QStringLiteral("102");
        LogFailedLogin(source, name, QStringLiteral("wrong password"));
        return outcome;
    }
    // This runs after the password matched but before the frozen check, so a frozen account's hash
    // is renewed too. A rehash that fails is not logged and does not stop the login.
    if (NeedsRehash(*stored, config.passwordCost) &&
        accounts.rehash(name, request.GetValue(QStringLiteral("upass")), *stored) ==
            AccountStore::Result::Ok)
        LogInfo(QStringLiteral("password hash of \"%1\" renewed").arg(name));
    // Frozen is checked only after a matching password, so a wrong password on a frozen account
    // gets "102", and the flag stays hidden from a guesser.
    if (stored->frozen) {
        outcome.res = QStringLiteral("103");
        // The password matched: no line for the tools that ban an address (a NAT's members).
        LogRefused(QStringLiteral("login from %1 for \"%2\" refused: the account is frozen")
                       .arg(source.toString(), name.left(40)));
        return outcome;
    }
    // No cid means the session table is full, and the client sees a plain failure.
    const auto cid = sessions.open(name, endpoint);
    if (!cid) {
        LogRefused(QStringLiteral("login of \"%1\" refused: the session table is full").arg(name));
        outcome.res = QStringLiteral("1");
        return outcome;
    }
    outcome.res = QStringLiteral("0");
    outcome.cid = *cid;
    outcome.location = stored->location;
    LogInfo(QStringLiteral("\"%1\" logged in").arg(name));
    return outcome;
}

LoginOutcome RefusedLogin()
{
    LoginOutcome outcome;
    outcome.res = QStringLiteral("1");
    return outcome;
}

LoginGate::Attempt AttemptOf(const LoginOutcome& outcome)
{
    // "103" counts as Matched because the password was right, so the gate forgets this pair's
    // failures as it does after a login.
    if (outcome.res == QLatin1String("0") || outcome.res == QLatin1String("103"))
        return LoginGate::Attempt::Matched;
    if (outcome.res == QLatin1String("101") || outcome.res == QLatin1String("102"))
        return LoginGate::Attempt::Failed;
    // A server fault, a full table or "action" is NotChecked and spends none of the source's
    // budget.
    return LoginGate::Attempt::NotChecked;
}

void LogFailedLogin(const QHostAddress& source, const QString& name, const QString& reason)
{
    // The name is cut to 40 characters so that a client cannot stretch the line; the address,
    // which the client did not choose, comes first.
    LogRefused(QStringLiteral("login failed from %1 for \"%2\": %3")
                   .arg(source.toString(), name.left(40), reason));
}

void LogHeldBackLogin(const QHostAddress& source, const QString& name, LoginGate::Verdict verdict)
{
    LogRefusedRepeated(source.toString(),
                       QStringLiteral("logins held back: ") + LoginGate::reasonOf(verdict),
                       QStringLiteral("login from %1 for \"%2\" held back: %3")
                           .arg(source.toString(), name.left(40), LoginGate::reasonOf(verdict)));
}

QString LoginResponseText(const LoginOutcome& outcome, const ServerConfig& config,
                          const QString& seq)
{
    TXMLClientSend answer(QStringLiteral("LOGIN_RESP"));
    answer.SetCid(outcome.cid);
    answer.AddPara(QStringLiteral("res"), outcome.res);
    if (!outcome.action.isEmpty())
        answer.AddPara(QStringLiteral("action"), outcome.action);
    // The location and the sync URLs go only with res "0". They are built from the portal address
    // and fixed paths.
    if (outcome.res == QLatin1String("0")) {
        answer.AddPara(QStringLiteral("location"), outcome.location);
        answer.AddPara(QStringLiteral("syn_set"),
                       config.portalUrl() + QStringLiteral("/cli/synset.php"));
        answer.AddPara(QStringLiteral("syn_get"),
                       config.portalUrl() + QStringLiteral("/cli/synget.php"));
    }
    // The request's seq is echoed back so the client can pair this answer with its LOGIN.
    return answer.GetXmlWithSeq(seq);
}
