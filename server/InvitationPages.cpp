/*
 * Serves each invited party's page under "/i/" and the program's batch fetch of stored replies.
 * Each page request first goes through findPage, which itself answers lookup failures, unknown
 * tokens (spending the source address's GuessBudget, 429 once it is spent) and pages live()
 * rejects. GET renders the card with any stored reply, or notes the view; POST checks the body
 * size, the signed form token, the deadline and the slip's fields, in that order, before handing a
 * Reply to ReplyStore. Form tokens are HMAC-SHA256 values keyed with the key prepare reads, so
 * prepare has to succeed before the routes serve. One shared Handlers object, holding references
 * into the portal, serves all three routes.
 */
#include "InvitationPages.h"

#include "HttpListener.h"
#include "InvitationPage.h"
#include "Invitations.h"
#include "ServerLog.h"
#include "protocol/Codec.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QMessageAuthenticationCode>

#include <algorithm>

using Invitation::Answer;
using Invitation::Reply;

namespace {

const char* const kHtml = "text/html; charset=utf-8";
const char* const kText = "text/plain; charset=utf-8";
// Measured by QString::size after trimming, in UTF-16 units, so a common Chinese character counts
// as one; it applies to the dietary note and the wishes.
constexpr int kLongestText = 200;             // characters of a free-text field
// Compared with the raw body size, before the token lookup and before any field is read.
constexpr qsizetype kLongestSlip = 16 * 1024; // bytes of a posted reply slip
// A form token older than 604800 s (seven days) is refused, and so is one stamped more than 300 s
// after the current time.
constexpr qint64 kFormLifetimeSecs = 7 * 24 * 3600;
constexpr qint64 kClockSlackSecs = 300;
// The routes are registered under this prefix, and tokenOf takes whatever follows it, so "/i/Ab12"
// gives the token "Ab12".
const std::string kPagePrefix = "/i/";

// Headers of every invitation answer: nothing runs, nothing loads from elsewhere, nothing
// frames the page, and the address (it holds the token) goes nowhere as a referrer.
void addPageHeaders(http::Response& response)
{
    // The policy allows only the style sheet whose hash InvitationStyleHash returns, images from
    // this origin and form posts back to this origin; everything else falls to default-src 'none'.
    const QString policy = QStringLiteral("default-src 'none'; style-src %1; img-src 'self'; "
                                          "form-action 'self'; base-uri 'none'; "
                                          "frame-ancestors 'none'")
                               .arg(InvitationStyleHash());
    response.headers = {{"Content-Security-Policy", policy.toStdString()},
                        {"X-Content-Type-Options", "nosniff"},
                        {"Referrer-Policy", "no-referrer"},
                        {"X-Frame-Options", "DENY"},
                        {"Cache-Control", "no-store"}};
}

void answerPage(http::Response& response, int status, const QByteArray& html)
{
    response.status = status;
    response.setContent(html.toStdString(), kHtml);
    addPageHeaders(response);
}

void answerNotice(http::Response& response, int status, const QString& heading, const QString& text)
{
    answerPage(response, status, RenderNoticePage(heading, text));
}

QString tokenOf(const http::Request& request)
{
    return QString::fromStdString(request.path.substr(kPagePrefix.size()));
}

// A free text of a form: control characters (a line break too unless kept) become blanks,
// the rest is trimmed; nullopt when it is longer than the fields allow.
std::optional<QString> cleanText(const std::string& raw, bool keepLineBreaks)
{
    // Carriage returns are removed before the loop, so a CRLF pair leaves a single kept "\n"
    // rather than a blank followed by a line break.
    QString text = QString::fromUtf8(raw);
    text.remove(QLatin1Char('\r'));
    // Format characters, such as zero-width marks, always become blanks; "\n" survives only when
    // keepLineBreaks is set.
    for (QChar& c : text) {
        if ((c.category() == QChar::Other_Control && !(keepLineBreaks && c == u'\n')) ||
            c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    // Trimming also drops blanks made from leading or trailing control characters, and the limit
    // is checked afterwards, so "  abc\t" counts as 3.
    text = text.trimmed();
    if (text.size() > kLongestText)
        return std::nullopt;
    return text;
}

// Any text QString::toInt cannot read, including an empty or absent parameter, yields otherwise:
// "3" gives 3 and "" gives otherwise.
int numberOf(const std::string& text, int otherwise)
{
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok);
    return ok ? value : otherwise;
}

// Reads the posted slip into fields; each problem a guest can fix is added to errors.
SlipFields readSlip(const http::Request& request, const InvitedParty& party, QStringList* errors)
{
    SlipFields fields;
    // A missing answer reads as 0 and is reported; the values 1 to 3 are cast straight to Answer.
    const int answer = numberOf(request.param("answer"), 0);
    if (answer < 1 || answer > 3)
        errors->append(QStringLiteral("请选择是否出席。"));
    else
        fields.answer = Answer(answer);
    // People is read whatever the answer, but it is checked only below and kept only when the
    // guest is coming.
    fields.people = numberOf(request.param("people"), 0);
    const auto companions = request.params.equal_range("companion");
    for (auto it = companions.first; it != companions.second; ++it) {
        // Indexes that are not numbers (read as -1), that fall outside the listed companions, or
        // that repeat are dropped silently; with two companions, the posts "0", "5", "0" leave
        // [0].
        const int at = numberOf(it->second, -1);
        if (at >= 0 && at < party.companions.size() && !fields.companions.contains(at))
            fields.companions.append(at);
    }
    std::sort(fields.companions.begin(), fields.companions.end());
    const auto diets = request.params.equal_range("diet");
    for (auto it = diets.first; it != diets.second; ++it) {
        const QString choice = QString::fromStdString(it->second);
        // Values that are not among DietChoices, and repeats, are dropped without any error.
        if (DietChoices().contains(choice) && !fields.dietChoices.contains(choice))
            fields.dietChoices.append(choice);
    }
    // Kept in the slip's order, whatever order they came in.
    std::sort(fields.dietChoices.begin(), fields.dietChoices.end(),
              [](const QString& a, const QString& b) {
                  // Posted as 过敏 then 素食, they end up as 素食, 过敏; each comparison is a linear
                  // indexOf over the short list.
                  return DietChoices().indexOf(a) < DietChoices().indexOf(b);
              });
    // The dietary note loses its line breaks, while the wishes keep them.
    const auto note = cleanText(request.param("diet_note"), false);
    const auto wishes = cleanText(request.param("wishes"), true);
    if (!note)
        errors->append(QStringLiteral("饮食要求的说明最多 %1 个字。").arg(kLongestText));
    if (!wishes)
        errors->append(QStringLiteral("祝福最多 %1 个字。").arg(kLongestText));
    // A text that is too long is kept as empty; the error added above stops it from being stored.
    fields.dietNote = note.value_or(QString());
    fields.wishes = wishes.value_or(QString());
    // For example, with 3 seats, people 2 and two companions ticked, 2 < 1 + 2 reports that more
    // companions are ticked than people are coming.
    if (fields.answer == Answer::Coming) {
        if (fields.people < 1 || fields.people > party.seats)
            errors->append(QStringLiteral("出席人数应在 1 到 %1 人之间。").arg(party.seats));
        else if (fields.people < 1 + fields.companions.size())
            errors->append(QStringLiteral("勾选的同行人数多于出席人数。"));
    }
    return fields;
}

// Expects fields that passed readSlip without errors, so every companion index lies within
// page.party.companions and at() stays in range. A reply that is not Coming stores people 0 and no
// companions, but keeps the diet and the wishes.
Reply replyOf(const SlipFields& fields, const PartyPage& page)
{
    Reply reply;
    reply.token = page.party.token;
    reply.guestId = page.party.guestId;
    reply.party = page.party.name;
    reply.answer = fields.answer;
    const bool coming = fields.answer == Answer::Coming;
    reply.people = coming ? fields.people : 0;
    if (coming) {
        for (const int at : fields.companions)
            reply.companions.append(page.party.companions.at(at));
    }
    reply.diet = DietText(fields.dietChoices, fields.dietNote);
    reply.wishes = fields.wishes;
    return reply;
}

// Wall-clock Unix seconds, used both to stamp and to check form tokens.
qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// ---- the guessers' budget ----

GuessBudget::Bucket& GuessBudget::bucketOf(const QHostAddress& source, qint64 now)
{
    // Addresses that have regained their whole budget are forgotten.
    if (m_buckets.size() > 4096) {
        // The sweep runs only while more than 4096 addresses are held. A bucket that has refilled
        // to the burst is erased; for example, with burst 5 and 1 per minute, a bucket left at 2
        // three minutes ago regains 3 and goes. Forgetting it changes nothing, because a new
        // bucket starts full.
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const double regained = (now - it->refilledMs) * m_perMinute / 60000.0;
            it = it->tokens + regained >= m_burst ? m_buckets.erase(it) : std::next(it);
        }
    }
    auto found = m_buckets.find(source);
    // An address seen for the first time starts with the whole burst and with loggedMs -1, meaning
    // it has never been logged.
    if (found == m_buckets.end())
        found = m_buckets.insert(source, Bucket{double(m_burst), now, -1});
    Bucket& bucket = *found;
    // Refilled lazily and capped at the burst: with burst 5 and 2 per minute, an empty bucket
    // holds 3 after 90 s.
    bucket.tokens = std::min(double(m_burst),
                             bucket.tokens + (now - bucket.refilledMs) * m_perMinute / 60000.0);
    // Moving the refill time to now makes each elapsed interval count only once.
    bucket.refilledMs = now;
    return bucket;
}

bool GuessBudget::take(const QHostAddress& source)
{
    QMutexLocker lock(&m_mutex);
    // QDeadlineTimer's current deadline is a monotonic millisecond clock, so changes to the wall
    // clock neither refill nor drain any bucket.
    Bucket& bucket = bucketOf(source, QDeadlineTimer::current().deadline());
    // Tokens are fractional, so a bucket holding 0.5 still refuses.
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

bool GuessBudget::shouldLogRefusal(const QHostAddress& source)
{
    QMutexLocker lock(&m_mutex);
    // Going through bucketOf here refills the bucket as well, but spends nothing; a refusal is
    // logged at most once per 60000 ms for each address.
    const qint64 now = QDeadlineTimer::current().deadline();
    Bucket& bucket = bucketOf(source, now);
    if (bucket.loggedMs >= 0 && now - bucket.loggedMs < 60000)
        return false;
    bucket.loggedMs = now;
    return true;
}

// ---- the pages ----

InvitationPortal::InvitationPortal(PortalContext context)
    : m_context(context), m_replies(context.database),
      m_guesses(context.config.loginBudget.burst, context.config.loginBudget.perMinute)
{
}

bool InvitationPortal::prepare(QString* error)
{
    // A failed read, a missing key and a key shorter than 16 bytes are all refused.
    const DbLookup<QByteArray> key = ReadReplySlipKey(m_context.database);
    if (!key || key->size() < 16) {
        *error = QStringLiteral("the database holds no key for the reply slips");
        return false;
    }
    m_slipKey = *key;
    return true;
}

QString InvitationPortal::formToken(const QString& token, qint64 issuedSecs) const
{
    // The message "slip|TOKEN|SECONDS" ties each form token to one party and to its issue time.
    const QByteArray message = "slip|" + token.toLatin1() + '|' + QByteArray::number(issuedSecs);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, m_slipKey, QCryptographicHash::Sha256);
    // The result has the form "SECONDS.MAC", with the MAC in URL-safe base64 without padding;
    // formTokenFits rebuilds it from the seconds part.
    return QString::number(issuedSecs) + QLatin1Char('.') +
           QString::fromLatin1(
               mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

// The members are references into the InvitationPortal and its fields, so the portal has to
// outlive the routes that addTo registers.
struct Handlers
{
    InvitationPortal& portal;
    PortalContext& context;
    ReplyStore& replies;
    GuessBudget& guesses;

    // The live page of the request's token, or nullopt once the request has been answered
    // (unknown, withdrawn, over budget, failure).
    std::optional<PartyPage> findPage(const http::Request& request, http::Response& response)
    {
        // A malformed token skips the lookup, which leaves page empty but not failed, so it goes
        // to unknownToken and spends a guess just as an unknown token does.
        const QString token = tokenOf(request);
        DbLookup<PartyPage> page;
        if (Invitation::IsWellFormedToken(token))
            page = FindPartyPage(context.database, token);
        // A database failure is answered with 500 and spends no guess.
        if (page.failed) {
            answerNotice(response, 500, QStringLiteral("暂时无法打开"),
                         QStringLiteral("服务器繁忙，请稍后再试。"));
            return std::nullopt;
        }
        if (!page) {
            unknownToken(request, token, response);
            return std::nullopt;
        }
        if (!page->live()) {
            answerNotice(response, 410, QStringLiteral("此邀请已失效"),
                         QStringLiteral("请向新人索取新的邀请链接。"));
            return std::nullopt;
        }
        return *page;
    }

    void unknownToken(const http::Request& request, const QString& token, http::Response& response)
    {
        const QHostAddress source(QString::fromStdString(request.remoteAddress));
        // Only the first characters reach the log: a real token there would be a key.
        const QString shown = token.left(4) + QStringLiteral("…");
        // Within budget, each unknown token is logged and answered with 404; over budget, the
        // answer is 429, and the refusal is logged only as shouldLogRefusal allows.
        if (!guesses.take(source)) {
            if (guesses.shouldLogRefusal(source))
                LogRefused(QStringLiteral("invitation token guessed from %1: too many unknown "
                                          "tokens from this address")
                               .arg(source.toString()));
            answerNotice(response, 429, QStringLiteral("请稍后再试"),
                         QStringLiteral("这个地址打开了太多无效的邀请链接。"));
            return;
        }
        LogRefused(QStringLiteral("invitation token guessed from %1: %2 is unknown")
                       .arg(source.toString(), shown));
        answerNotice(response, 404, QStringLiteral("找不到此邀请"),
                     QStringLiteral("请检查链接是否完整。"));
    }

    PageView viewOf(const PartyPage& page, const QString& path)
    {
        PageView view;
        view.card = *page.card;
        view.party = page.party;
        const QDateTime deadline = ReplyDeadline(view.card);
        // A card with no usable deadline stays open; otherwise the slip closes at the deadline,
        // compared in UTC.
        view.open = !deadline.isValid() || QDateTime::currentDateTimeUtc() < deadline;
        view.action = path + QStringLiteral("#slip"); // the answer shows where the slip is
        // A fresh form token is issued each time a page is rendered, so a re-rendered slip after
        // an error starts a new seven-day window.
        view.formToken = portal.formToken(page.party.token, nowSecs());
        return view;
    }

    void get(const http::Request& request, http::Response& response)
    {
        const auto page = findPage(request, response);
        if (!page)
            return;
        // The stored reply is read before rendering, and a failure answers 500 instead of a page
        // without the reply.
        const DbLookup<Reply> reply = replies.find(page->account, page->party.token);
        if (reply.failed)
            return answerNotice(response, 500, QStringLiteral("暂时无法打开"),
                                QStringLiteral("服务器繁忙，请稍后再试。"));
        PageView view = viewOf(*page, QString::fromStdString(request.path));
        // A stored reply fills the slip; otherwise a record carrying only the party's identity
        // goes to noteView. If noting fails, it is logged and the page is served anyway.
        if (reply) {
            view.reply = *reply;
            view.fields = FieldsOf(*reply, page->party.companions);
        } else {
            Reply seen;
            seen.token = page->party.token;
            seen.guestId = page->party.guestId;
            seen.party = page->party.name;
            QString why;
            if (!replies.noteView(page->account, seen, &why))
                LogError(
                    QStringLiteral("the first view of an invitation was not noted: %1").arg(why));
        }
        answerPage(response, 200, RenderInvitationPage(view));
    }

    bool formTokenFits(const QString& token, const QString& form) const
    {
        const qsizetype dot = form.indexOf(QLatin1Char('.'));
        bool ok = false;
        // Without a dot, indexOf gives -1, the seconds part is empty, toLongLong fails and the
        // token is refused. The time checks come before any MAC is computed.
        const qint64 issued = form.left(std::max<qsizetype>(dot, 0)).toLongLong(&ok);
        const qint64 now = nowSecs();
        if (!ok || issued > now + kClockSlackSecs || now - issued > kFormLifetimeSecs)
            return false;
        const QByteArray expected = portal.formToken(token, issued).toLatin1();
        const QByteArray given = form.toLatin1();
        // Compared in full whatever differs first, so timing tells a forger nothing.
        if (expected.size() != given.size())
            return false;
        // Each differing byte sets bits in difference, and the loop always runs to the end.
        unsigned char difference = 0;
        for (qsizetype i = 0; i < expected.size(); ++i)
            difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
        return difference == 0;
    }

    void post(const http::Request& request, http::Response& response)
    {
        // Checked first, so an oversized body is refused before it costs a database lookup.
        if (request.body.size() > size_t(kLongestSlip)) {
            LogRefused(QStringLiteral("reply slip of %1 bytes refused").arg(request.body.size()));
            return answerNotice(response, 413, QStringLiteral("回复太长"),
                                QStringLiteral("请缩短文字后再发送。"));
        }
        const auto page = findPage(request, response);
        if (!page)
            return;
        const QString path = QString::fromStdString(request.path);
        // A missing, expired or forged form token stores nothing; the address is logged and the
        // guest is asked to reopen the link.
        if (!formTokenFits(page->party.token, QString::fromStdString(request.param("form")))) {
            LogRefused(QStringLiteral("reply slip from %1 without a valid form token refused")
                           .arg(QString::fromStdString(request.remoteAddress)));
            return answerNotice(response, 403, QStringLiteral("页面已过期"),
                                QStringLiteral("请重新打开邀请链接后再回复。"));
        }
        const DbLookup<Reply> before = replies.find(page->account, page->party.token);
        if (before.failed)
            return answerNotice(response, 500, QStringLiteral("暂时无法回复"),
                                QStringLiteral("服务器繁忙，请稍后再试。"));
        PageView view = viewOf(*page, path);
        // A stored record whose answer is None is not shown as a reply.
        if (before && before->answer != Answer::None)
            view.reply = *before;
        // After the deadline the posted slip is not read at all; the stored reply is shown again
        // with status 403.
        if (!view.open) {
            if (view.reply)
                view.fields = FieldsOf(*view.reply, page->party.companions);
            view.errors = {QStringLiteral("回复已截止，无法再修改。")};
            return answerPage(response, 403, RenderInvitationPage(view));
        }
        // An invalid slip is rendered again with the guest's own entries and the list of errors,
        // with status 400.
        view.fields = readSlip(request, page->party, &view.errors);
        if (!view.errors.isEmpty())
            return answerPage(response, 400, RenderInvitationPage(view));
        Reply stored;
        QString why;
        // store fills stored with the saved record, including its changes count, which decides the
        // notice below.
        if (!replies.store(page->account, replyOf(view.fields, *page), &stored, &why)) {
            LogError(QStringLiteral("a reply was not stored: %1").arg(why));
            return answerNotice(response, 500, QStringLiteral("暂时无法回复"),
                                QStringLiteral("服务器繁忙，请稍后再试。"));
        }
        // The slip was filled on a page that showed an older state: this reply wins, and the
        // guest is told so.
        const int base = numberOf(request.param("base"), -1);
        // If the page showed 2 changes and this store makes 3, base 2 equals 3 - 1 and gives
        // Received; if another page had stored in between, making 4, the answer is Replaced. A
        // missing base reads -1.
        view.notice =
            base == stored.changes - 1 ? PageView::Notice::Received : PageView::Notice::Replaced;
        view.reply = stored;
        view.fields = FieldsOf(stored, page->party.companions);
        answerPage(response, 200, RenderInvitationPage(view));
    }

    void fetch(const http::Request& request, http::Response& response)
    {
        const auto session = PortalSession(context, request, response);
        if (!session)
            return;
        bool ok = false;
        // The mark must be a non-negative integer; anything else answers 400 as plain text.
        const qint64 mark = QString::fromStdString(request.param("after")).toLongLong(&ok);
        if (!ok || mark < 0) {
            response.status = 400;
            return response.setContent("after must be a number", kText);
        }
        auto batch = replies.fetch(session->name, mark);
        if (batch.failed) {
            response.status = 500;
            return response.setContent("database failure", kText);
        }
        // The link base is the portal's URL plus "/i/", which together with a token forms a page
        // address.
        batch.value->linkBase = context.config.portalUrl() + QString::fromStdString(kPagePrefix);
        response.setContent(
            PackBody(Invitation::WriteReplies(*batch), context.config.payloadKey()).toStdString(),
            kText);
    }
};

} // namespace

void InvitationPortal::addTo(HttpListener& server)
{
    // A single Handlers object is shared by the three routes; each lambda holds a shared_ptr to
    // it.
    auto handlers = std::make_shared<Handlers>(Handlers{*this, m_context, m_replies, m_guesses});
    server.getUnder(kPagePrefix,
                    [handlers](const http::Request& request, http::Response& response) {
                        handlers->get(request, response);
                    });
    server.postUnder(kPagePrefix,
                     [handlers](const http::Request& request, http::Response& response) {
                         handlers->post(request, response);
                     });
    server.get("/cli/replies.php",
               [handlers](const http::Request& request, http::Response& response) {
                   handlers->fetch(request, response);
               });
}
