#include "MessageServer.h"

#include "ClusterDirectory.h"
#include "IssuedLinks.h"
#include "ServerLog.h"
#include "base/Gbk.h"
#include "protocol/Codec.h"
#include "protocol/HtepMessage.h"

#include <QHash>
#include <QThread>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// The client reads each datagram into an 8192-byte buffer; answers stay under it.
constexpr qsizetype kMaxAnswerDatagram = RudpPacket::MaxRelayedDatagramSize;
// A cid is 32 hexadecimal digits, a seq five decimal ones.
constexpr qsizetype kCidLength = 32;
constexpr qsizetype kSeqLength = 5;
// The requests of a session that are answered with res "4" when the session is gone.
const QStringList kSessionCommands = {
    QStringLiteral("HEART_BEAT"), QStringLiteral("IM_ONLINE_LIST"), QStringLiteral("IM_TALK"),
    QStringLiteral("USER_GET_INFO"), QStringLiteral("USER_SET_INFO")};
// Avatars 0..19 a member can choose.
constexpr int kAvatarCount = 20;
// How long a talk relayed to another server waits for that server to confirm it.
constexpr int kRelayAnswerWaitMs = 5000;
constexpr qsizetype kMaxPendingTalks = 4096;
// Requests doing database work (profiles, the online list) waiting for the database threads:
// of one session, and in all.
constexpr int kDatabaseWorkPerSession = 4;
// Chat messages one member may send: a burst, then a steady rate (a person types far slower).
constexpr double kTalkBurst = 20;
constexpr double kTalksPerSecond = 5;
constexpr int kMaxDatabaseWork = 1024;
// One thread: a member's requests are answered in the order they came (a profile saved, then
// read back).
constexpr int kDatabaseThreads = 1;
// IM_TALK_RESP when the relayed message would not fit one datagram of the recipient.
const QString kTalkTooLong = QStringLiteral("2");

const QStringList kProfileFields = {QStringLiteral("uname"),    QStringLiteral("nickname"),
                                    QStringLiteral("gender"),   QStringLiteral("iconid"),
                                    QStringLiteral("location"), QStringLiteral("email"),
                                    QStringLiteral("qq"),       QStringLiteral("msn"),
                                    QStringLiteral("bday"),     QStringLiteral("site")};

QByteArray frame(const QString& text, const QString& key)
{
    return kStx + PackBody(Gbk::encode(text), key) + kEtx;
}

// The online list separates its fields with "|": a field must not carry one.
QString listField(QString text)
{
    return text.replace(QLatin1Char('|'), QLatin1Char(' '));
}

QString profileValue(const Profile& p, const QString& field)
{
    if (field == QLatin1String("uname"))
        return p.name;
    if (field == QLatin1String("nickname"))
        return p.nickname;
    if (field == QLatin1String("gender"))
        return p.gender;
    if (field == QLatin1String("iconid"))
        return p.iconid;
    if (field == QLatin1String("location"))
        return p.location;
    if (field == QLatin1String("email"))
        return p.email;
    if (field == QLatin1String("qq"))
        return p.qq;
    if (field == QLatin1String("msn"))
        return p.msn;
    if (field == QLatin1String("bday"))
        return p.bday;
    return p.site;
}

} // namespace

MessageServer::MessageServer(const ServerConfig& config, const ServerDatabase& database,
                             SessionRegistry& sessions, ClusterDirectory& cluster,
                             LoginGate& logins, QObject* parent)
    : QObject(parent), m_config(config), m_accounts(database, config.passwordCost),
      m_sessions(sessions), m_cluster(cluster),
      m_rudp(RudpServer::Limits{config.maxPeers, config.maxQueuePerPeer,
                                RudpPacket::MaxDatagramSize,
                                qint64(config.sessionTimeoutSecs) * 2000, config.maxPeersPerAddress,
                                config.maxHandshakes, config.handshakesPerAddress,
                                qint64(config.handshakeLifetimeSecs) * 1000},
             this),
      m_expiry(this), m_logins(logins), m_talkRate(kTalkBurst, kTalksPerSecond * 3600.0)
{
    m_rudp.setMessageHandler(
        [this](const Endpoint& from, const QByteArray& payload) { handlePayload(from, payload); });
    connect(&m_expiry, &QTimer::timeout, this, [this] {
        if (const int gone = m_sessions.expire())
            LogInfo(QStringLiteral("%1 silent sessions expired").arg(gone));
        FlushRepeatedLog();
    });
    m_expiry.start(1000);
    m_databaseWork.setMaxThreadCount(kDatabaseThreads);
    connect(&m_cluster, &ClusterDirectory::relayed, this, &MessageServer::handleRelayed);
}

MessageServer::~MessageServer()
{
    // A login still being checked posts its answer to this object: let it finish first.
    m_logins.waitForDone();
    m_databaseWork.waitForDone();
}

bool MessageServer::listen(QString* error)
{
    return m_rudp.bind(QHostAddress(m_config.bindAddress), m_config.udpPort, error);
}

QString MessageServer::nextSeq()
{
    return FormatSeq(++m_seq);
}

bool MessageServer::sendText(const Endpoint& to, const QString& text)
{
    return m_rudp.send(to, frame(text, m_config.payloadKey()));
}

void MessageServer::handlePayload(const Endpoint& from, const QByteArray& payload)
{
    if (payload.size() < 2)
        return;
    try {
        // STX and ETX around a packed body; the text is GBK.
        const QByteArray plain =
            UnpackBody(payload.mid(1, payload.size() - 2), m_config.payloadKey());
        const TXMLClientReceive request(Gbk::decode(plain));
        handleRequest(from, request);
    } catch (const std::exception& error) {
        LogRefusedRepeated(from.address.toString(), QStringLiteral("undecodable messages dropped"),
                           QStringLiteral("undecodable message from %1:%2 dropped (%3)")
                               .arg(from.address.toString())
                               .arg(from.port)
                               .arg(QString::fromUtf8(error.what())));
    }
}

void MessageServer::handleRequest(const Endpoint& from, const TXMLClientReceive& request)
{
    const QString cmd = request.GetCmd();
    if (cmd == QLatin1String("LOGIN")) {
        startLogin(from, request);
        return;
    }
    const bool knownBefore = [&] {
        const auto existing = m_sessions.find(request.GetCid());
        return existing && existing->endpoint.isValid();
    }();
    const auto session = m_sessions.touch(request.GetCid(), from);
    if (!session) {
        if (!kSessionCommands.contains(cmd))
            return; // nothing to answer for a session that is gone
        // Unknown or expired: res "4" makes the client log in again. Nothing longer than a real
        // cid or seq goes back, however long the request's were.
        TXMLClientSend answer(cmd + QStringLiteral("_RESP"));
        answer.SetCid(request.GetCid().left(kCidLength));
        answer.AddPara(QStringLiteral("res"), QStringLiteral("4"));
        sendText(from, answer.GetXmlWithSeq(request.GetSeq().left(kSeqLength)));
        return;
    }
    // A live session speaking through a new peer (a login at the portal, a NAT's new port).
    m_rudp.establish(from);
    if (!knownBefore) {
        // A session opened through the portal's login reaches the message server for the
        // first time: the client refreshes what it shows of the member.
        TXMLClientSend answer(QStringLiteral("LOGIN_RU_RESP"));
        answer.SetCid(session->cid);
        answer.AddPara(QStringLiteral("res"), QStringLiteral("0"));
        sendText(from, answer.GetXmlWithSeq(nextSeq()));
    }
    handleSessionRequest(*session, request);
}

void MessageServer::startLogin(const Endpoint& from, const TXMLClientReceive& request)
{
    const QString name = request.GetValue(QStringLiteral("uname"));
    const QString seq = request.GetSeq();
    // Argon2id takes a while on purpose; the message thread keeps serving meanwhile.
    auto outcome = std::make_shared<LoginOutcome>();
    const auto check = [this, from, request, outcome] {
        *outcome = DecideLogin(m_accounts, m_sessions, m_config, request, from.address, from);
        return AttemptOf(*outcome);
    };
    const auto answer = [this, from, outcome, seq] {
        QMetaObject::invokeMethod(
            this,
            [this, from, outcome, seq] {
                // A member's peer leaves the space of handshakes for good.
                if (outcome->res == QLatin1String("0"))
                    m_rudp.establish(from);
                sendText(from, LoginResponseText(*outcome, m_config, seq));
            },
            Qt::QueuedConnection);
    };
    const LoginGate::Verdict verdict = m_logins.start(from.address, name, check, answer);
    if (verdict == LoginGate::Verdict::Started)
        return;
    LogHeldBackLogin(from.address, name, verdict);
    sendText(from, LoginResponseText(RefusedLogin(), m_config, seq));
}

void MessageServer::handleSessionRequest(const Session& session, const TXMLClientReceive& request)
{
    const QString cmd = request.GetCmd();
    if (cmd == QLatin1String("HEART_BEAT")) {
        answerHeartbeat(session, request);
    } else if (cmd == QLatin1String("LOGOUT")) {
        answerRes(session, request, QStringLiteral("0"));
        m_sessions.close(session.cid);
        LogInfo(QStringLiteral("\"%1\" logged out").arg(session.name));
    } else if (cmd == QLatin1String("IM_ONLINE_LIST")) {
        answerOnlineList(session, request);
    } else if (cmd == QLatin1String("IM_TALK")) {
        relayTalk(session, request);
    } else if (cmd == QLatin1String("USER_GET_INFO")) {
        answerGetInfo(session, request);
    } else if (cmd == QLatin1String("USER_SET_INFO")) {
        answerSetInfo(session, request);
    } else if (cmd == QLatin1String("IM_PUSH1_RESP")) {
        emit pushAnswered(session.name, request.GetSeq(), request.GetRes());
        LogInfo(QStringLiteral("push %1 answered by \"%2\"").arg(request.GetSeq(), session.name));
    } else {
        LogRefusedRepeated(
            session.name, QStringLiteral("unknown commands"),
            QStringLiteral("unknown command \"%1\" from \"%2\"").arg(cmd.left(40), session.name));
    }
}

QString MessageServer::resText(const Session& session, const TXMLClientReceive& request,
                               const QString& res) const
{
    TXMLClientSend answer(request.GetCmd() + QStringLiteral("_RESP"));
    answer.SetCid(session.cid);
    answer.AddPara(QStringLiteral("res"), res);
    return answer.GetXmlWithSeq(request.GetSeq());
}

void MessageServer::answerRes(const Session& session, const TXMLClientReceive& request,
                              const QString& res)
{
    sendText(session.endpoint, resText(session, request, res));
}

void MessageServer::offThread(const Session& session, const TXMLClientReceive& request,
                              std::function<QString()> work)
{
    int& ofSession = m_databaseQueuedOf[session.cid];
    if (ofSession >= kDatabaseWorkPerSession || m_databaseQueued >= kMaxDatabaseWork) {
        if (ofSession == 0)
            m_databaseQueuedOf.remove(session.cid);
        LogRefusedRepeated(session.name, QStringLiteral("requests refused: database work queued"),
                           QStringLiteral("%1 of \"%2\" refused: too much database work waits")
                               .arg(request.GetCmd().left(40), session.name));
        answerRes(session, request, QStringLiteral("1"));
        return;
    }
    ++ofSession;
    ++m_databaseQueued;
    m_databaseWork.start([this, cid = session.cid, to = session.endpoint, work = std::move(work)] {
        const QString text = work();
        QMetaObject::invokeMethod(
            this,
            [this, cid, to, text] {
                --m_databaseQueued;
                if (--m_databaseQueuedOf[cid] <= 0)
                    m_databaseQueuedOf.remove(cid);
                if (!text.isEmpty())
                    sendText(to, text);
            },
            Qt::QueuedConnection);
    });
}

void MessageServer::answerHeartbeat(const Session& session, const TXMLClientReceive& request)
{
    if (m_config.heartbeatRule.isEmpty()) {
        answerRes(session, request, QStringLiteral("0"));
        return;
    }
    TXMLClientSend answer(QStringLiteral("HEART_BEAT_RESP"));
    answer.SetCid(session.cid);
    answer.AddPara(QStringLiteral("res"), QStringLiteral("action"));
    answer.AddPara(QStringLiteral("action"), QStringLiteral("rule"));
    answer.AddPara(QStringLiteral("rule"), m_config.heartbeatRule);
    sendText(session.endpoint, answer.GetXmlWithSeq(request.GetSeq()));
}

void MessageServer::answerOnlineList(const Session& session, const TXMLClientReceive& request)
{
    offThread(session, request,
              [this, session, request] { return onlineListText(session, request); });
}

// Runs on a database thread.
QString MessageServer::onlineListText(const Session& session,
                                      const TXMLClientReceive& request) const
{
    // One entry per member, however many machines (and servers) they are logged in from.
    std::optional<QStringList> names = m_cluster.onlineNames();
    if (!names) {
        // The database failed: at least the members of this server.
        names.emplace();
        for (const Session& other : m_sessions.all()) {
            if (!names->contains(other.name))
                names->append(other.name);
        }
    }
    QStringList entries;
    for (const QString& name : std::as_const(*names)) {
        const auto p = m_accounts.profile(name);
        if (!p)
            continue;
        entries.append(QStringList{listField(p->name), listField(p->iconid), listField(p->nickname),
                                   listField(p->location)}
                           .join(QLatin1Char('|')));
    }
    // The answer must fit one datagram of the client; a long list is cut at the end.
    for (qsizetype count = entries.size();; count = count * 3 / 4) {
        TXMLClientSend answer(QStringLiteral("IM_ONLINE_LIST_RESP"));
        answer.SetCid(session.cid);
        answer.AddPara(QStringLiteral("res"), QStringLiteral("0"));
        for (qsizetype i = 0; i < count; ++i)
            answer.AddPara(QStringLiteral("user_%1").arg(i), entries[i]);
        const QString text = answer.GetXmlWithSeq(request.GetSeq());
        if (frame(text, m_config.payloadKey()).size() + 10 <= kMaxAnswerDatagram || count == 0) {
            if (count < entries.size())
                LogRefused(QStringLiteral("online list cut to %1 of %2 members to fit a datagram")
                               .arg(count)
                               .arg(entries.size()));
            return text;
        }
    }
}

void MessageServer::relayTalk(const Session& session, const TXMLClientReceive& request)
{
    // A member sending faster than anyone types is refused (not delivered) past a burst, so
    // one sender cannot flood a recipient's queue or the servers.
    if (!m_talkRate.take(session.name)) {
        LogRefusedRepeated(
            session.name, QStringLiteral("messages over the sending rate refused"),
            QStringLiteral("message from \"%1\" refused: over the sending rate").arg(session.name));
        answerRes(session, request, QStringLiteral("1"));
        return;
    }
    QJsonObject talk;
    // The sender is the session's member, whatever the request claims.
    talk.insert(QStringLiteral("funame"), session.name);
    talk.insert(QStringLiteral("tuname"), request.GetValue(QStringLiteral("tuname")));
    for (const char* field : {"font", "font_size", "color", "style", "cnt"})
        talk.insert(QLatin1String(field), request.GetValue(QLatin1String(field)));
    const QString to = talk.value(QStringLiteral("tuname")).toString();
    // The recipient reads one datagram at a time: a message that does not fit is refused as a
    // whole rather than arriving cut. Every copy differs only in its cid and seq.
    Session probe;
    probe.cid = QString(32, QLatin1Char('0'));
    if (!deliverTalk(probe, talk)) {
        LogRefused(QStringLiteral("message from \"%1\" to \"%2\" too long for a datagram")
                       .arg(session.name, to.left(40)));
        answerRes(session, request, kTalkTooLong);
        return;
    }
    int delivered = 0;
    for (const Session& target : m_sessions.sessionsOf(to)) {
        if (target.endpoint.isValid() && deliverTalk(target, talk))
            ++delivered;
    }
    // A server that holds a session of the recipient says whether it delivered the message;
    // one that died meanwhile says nothing, and the sender learns it was not delivered.
    const quint64 ticket = ++m_talkTickets;
    talk.insert(QStringLiteral("kind"), QStringLiteral("talk"));
    talk.insert(QStringLiteral("from"), m_cluster.serverId());
    talk.insert(QStringLiteral("ticket"), QString::number(ticket));
    int awaiting = 0;
    for (const RemoteSession& target : m_cluster.sessionsElsewhere(to)) {
        talk.insert(QStringLiteral("session"), target.cidHash);
        if (m_cluster.relay(target.server, talk))
            ++awaiting;
    }
    if (awaiting == 0 || m_pendingTalks.size() >= kMaxPendingTalks) {
        // With too many waiting already, a message queued for a live server counts as sent.
        delivered += awaiting;
        answerRes(session, request, delivered > 0 ? QStringLiteral("0") : QStringLiteral("1"));
        return;
    }
    m_pendingTalks.insert(ticket, PendingTalk{session, request, delivered, awaiting});
    QTimer::singleShot(kRelayAnswerWaitMs, this, [this, ticket] { finishTalk(ticket); });
}

// A server that was relayed a talk tells whether it delivered it.
void MessageServer::talkAnswered(const QJsonObject& message)
{
    const quint64 ticket = message.value(QStringLiteral("ticket")).toString().toULongLong();
    const auto pending = m_pendingTalks.find(ticket);
    if (pending == m_pendingTalks.end())
        return; // answered already, after the wait
    if (message.value(QStringLiteral("delivered")).toBool())
        ++pending->delivered;
    if (--pending->awaiting == 0)
        finishTalk(ticket);
}

void MessageServer::finishTalk(quint64 ticket)
{
    const auto pending = m_pendingTalks.find(ticket);
    if (pending == m_pendingTalks.end())
        return;
    const PendingTalk talk = pending.value();
    m_pendingTalks.erase(pending);
    if (talk.awaiting > 0)
        LogInfo(QStringLiteral("%1 servers did not confirm a message from \"%2\"")
                    .arg(talk.awaiting)
                    .arg(talk.sender.name));
    answerRes(talk.sender, talk.request,
              talk.delivered > 0 ? QStringLiteral("0") : QStringLiteral("1"));
}

// Sends talk to target; a target without an endpoint only checks that the message fits.
bool MessageServer::deliverTalk(const Session& target, const QJsonObject& talk)
{
    TXMLClientSend message(QStringLiteral("IM_TALK"));
    message.SetCid(target.cid);
    for (const char* field : {"funame", "tuname", "font", "font_size", "color", "style", "cnt"})
        message.AddPara(QLatin1String(field), talk.value(QLatin1String(field)).toString());
    const QByteArray datagram = frame(message.GetXmlWithSeq(nextSeq()), m_config.payloadKey());
    if (datagram.size() + 10 > kMaxAnswerDatagram)
        return false;
    return !target.endpoint.isValid() ||
           m_rudp.send(target.endpoint, datagram, RudpServer::Kind::Relayed);
}

// A message another server relayed: chat for one session of ours, or a push.
void MessageServer::handleRelayed(const QJsonObject& message)
{
    const QString kind = message.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("push")) {
        pushHere(message.value(QStringLiteral("to")).toString(),
                 message.value(QStringLiteral("text")).toString(),
                 message.value(QStringLiteral("url")).toString());
        return;
    }
    if (kind == QLatin1String("talk-answer")) {
        talkAnswered(message);
        return;
    }
    if (kind != QLatin1String("talk"))
        return;
    const QString cidHash = message.value(QStringLiteral("session")).toString();
    bool delivered = false;
    for (const Session& target :
         m_sessions.sessionsOf(message.value(QStringLiteral("tuname")).toString())) {
        if (target.endpoint.isValid() && ClusterDirectory::cidHash(target.cid) == cidHash)
            delivered = deliverTalk(target, message) || delivered;
    }
    const QString origin = message.value(QStringLiteral("from")).toString();
    if (origin.isEmpty())
        return;
    m_cluster.relay(origin,
                    QJsonObject{{QStringLiteral("kind"), QStringLiteral("talk-answer")},
                                {QStringLiteral("ticket"), message.value(QStringLiteral("ticket"))},
                                {QStringLiteral("delivered"), delivered}});
}

void MessageServer::answerGetInfo(const Session& session, const TXMLClientReceive& request)
{
    // A member reads only their own profile (the program never asks for another's): email, QQ
    // and birthday are theirs alone, and any other name gets the same refusal whether it
    // exists or not.
    const QString asked = request.GetValue(QStringLiteral("uname"));
    const bool own = asked.isEmpty() || asked == session.name;
    offThread(session, request, [this, session, request, own] {
        DbLookup<Profile> p;
        if (own)
            p = m_accounts.profile(session.name);
        TXMLClientSend answer(QStringLiteral("USER_GET_INFO_RESP"));
        answer.SetCid(session.cid);
        answer.AddPara(QStringLiteral("res"), p ? QStringLiteral("0") : QStringLiteral("1"));
        if (p) {
            for (const QString& field : kProfileFields)
                answer.AddPara(field, profileValue(*p, field));
        }
        return answer.GetXmlWithSeq(request.GetSeq());
    });
}

void MessageServer::answerSetInfo(const Session& session, const TXMLClientReceive& request)
{
    // A member changes only their own profile.
    if (request.GetValue(QStringLiteral("uname")) != session.name) {
        LogRefused(QStringLiteral("\"%1\" tried to change the profile of \"%2\"")
                       .arg(session.name, request.GetValue(QStringLiteral("uname")).left(40)));
        answerRes(session, request, QStringLiteral("1"));
        return;
    }
    // The client shows avatars 0..19; -1 is "none chosen".
    bool numeric = false;
    const int iconid = request.GetValue(QStringLiteral("iconid")).toInt(&numeric);
    if (!numeric || iconid < -1 || iconid >= kAvatarCount) {
        LogRefused(QStringLiteral("\"%1\" sent the avatar \"%2\"")
                       .arg(session.name, request.GetValue(QStringLiteral("iconid")).left(20)));
        answerRes(session, request, QStringLiteral("1"));
        return;
    }
    Profile p;
    p.name = session.name;
    p.nickname = request.GetValue(QStringLiteral("nickname"));
    p.gender = request.GetValue(QStringLiteral("gender"));
    p.iconid = request.GetValue(QStringLiteral("iconid"));
    p.location = request.GetValue(QStringLiteral("location"));
    p.email = request.GetValue(QStringLiteral("email"));
    p.qq = request.GetValue(QStringLiteral("qq"));
    p.msn = request.GetValue(QStringLiteral("msn"));
    p.bday = request.GetValue(QStringLiteral("bday"));
    p.site = request.GetValue(QStringLiteral("site"));
    offThread(session, request, [this, session, request, p] {
        const bool saved = m_accounts.saveProfile(p) == AccountStore::Result::Ok;
        return resText(session, request, saved ? QStringLiteral("0") : QStringLiteral("1"));
    });
}

int MessageServer::push(const QString& name, const QString& text, const QString& url)
{
    int queued = pushHere(name, text, url);
    QJsonObject notice{{QStringLiteral("kind"), QStringLiteral("push")},
                       {QStringLiteral("to"), name},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("url"), url}};
    // One message per server holding a session of name; it reaches each of them.
    QHash<QString, int> sessionsPerServer;
    for (const RemoteSession& session : m_cluster.sessionsElsewhere(name))
        ++sessionsPerServer[session.server];
    for (auto server = sessionsPerServer.cbegin(); server != sessionsPerServer.cend(); ++server) {
        if (m_cluster.relay(server.key(), notice))
            queued += server.value();
    }
    return queued;
}

int MessageServer::pushHere(const QString& name, const QString& text, const QString& url)
{
    int queued = 0;
    if (m_links && !url.isEmpty())
        m_links->remember(url);
    const QList<Session> targets = name.isEmpty() ? m_sessions.all() : m_sessions.sessionsOf(name);
    for (const Session& target : targets) {
        if (!target.endpoint.isValid())
            continue;
        TXMLClientSend message(QStringLiteral("IM_PUSH1"));
        message.SetCid(target.cid);
        message.AddPara(QStringLiteral("funame"), QStringLiteral("system"));
        message.AddPara(QStringLiteral("tuname"), target.name);
        message.AddPara(QStringLiteral("msg_type"), QStringLiteral("1"));
        message.AddPara(QStringLiteral("cnt"), text);
        message.AddPara(QStringLiteral("url"), url);
        const QString seq = nextSeq();
        if (sendText(target.endpoint, message.GetXmlWithSeq(seq))) {
            ++queued;
            LogInfo(QStringLiteral("push %1 sent to \"%2\"").arg(seq, target.name));
        }
    }
    return queued;
}
