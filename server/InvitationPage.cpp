/*
 * Builds the guest's invitation page and plain notice pages as complete HTML documents, and
 * converts a stored reply's diet text to and from the form's fields. RenderInvitationPage joins
 * the header, card and reply-slip sections and hands them to page(), which wraps them with the
 * single style sheet kStyle. InvitationStyleHash hashes that same sheet, so editing kStyle changes
 * the hash with it. Card and guest texts pass through esc before they enter markup. FieldsOf and
 * SplitDiet turn a stored reply back into form values; DietText builds the stored text, and
 * ReplyDeadline gives the UTC instant when replies close.
 */
#include "InvitationPage.h"

#include <QCryptographicHash>
#include <QDate>
#include <QTimeZone>

#include <algorithm>

using Invitation::Answer;

namespace {

// The page's one style sheet; the Content-Security-Policy admits exactly this text by its
// hash. Colours keep a contrast of at least 4.5:1 against their backgrounds.
const char kStyle[] =
    "*{box-sizing:border-box}"
    "body{margin:0;background:#f7efe6;color:#2b2220;font:16px/1.6 system-ui,-apple-system,"
    "\"PingFang SC\",\"Noto Sans CJK SC\",\"Microsoft YaHei\",sans-serif}"
    "main{max-width:34rem;margin:0 auto;padding:1rem}"
    "header,section{background:#fff;border-radius:.75rem;padding:1.25rem;margin-bottom:1rem;"
    "box-shadow:0 1px 3px rgba(0,0,0,.12)}"
    "header{text-align:center;border-top:.4rem solid #a3152a}"
    "h1{font-size:1.75rem;margin:.25rem 0;color:#8c1024}"
    "h2{font-size:1.25rem;margin:0 0 .75rem;color:#8c1024}"
    ".kicker{margin:0;color:#6b5a55;letter-spacing:.2em}"
    "dl{margin:0}dt{font-weight:bold;color:#6b5a55;margin-top:.5rem}dd{margin:0}"
    ".words{white-space:pre-line;border-left:.25rem solid #e2c9b8;padding-left:.75rem}"
    "fieldset{border:1px solid #cbb8ad;border-radius:.5rem;margin:0 0 1rem;padding:.5rem .75rem}"
    "legend{font-weight:bold;padding:0 .25rem}"
    "label.choice{display:block;padding:.5rem 0;min-height:2.75rem}"
    "input[type=radio],input[type=checkbox]{width:1.25rem;height:1.25rem;margin-right:.5rem;"
    "vertical-align:middle}"
    ".field{margin:0 0 1rem}.field label{display:block;font-weight:bold}"
    "select,input[type=text],textarea{width:100%;font:inherit;padding:.5rem;"
    "border:1px solid #8a7a73;border-radius:.375rem;background:#fff;color:#2b2220}"
    "button{width:100%;font:inherit;font-size:1.125rem;padding:.75rem;border:0;"
    "border-radius:.5rem;background:#a3152a;color:#fff}"
    "button:focus,input:focus,select:focus,textarea:focus{outline:3px solid #1a5fb4;"
    "outline-offset:2px}"
    ".notice{background:#e6f4ea;color:#14532d;padding:.75rem;border-radius:.5rem}"
    ".errors{background:#fdecea;color:#8a1c12;padding:.75rem;border-radius:.5rem}"
    ".muted{color:#5f514c}";

// Escapes <, >, & and the double quote, so a value may sit in element text or in a double-quoted
// attribute, which is how every attribute here is written.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// A fixed UTC+8 offset, built once; dates shown to guests and the reply deadline are both reckoned
// in it, whatever zone the server runs in.
const QTimeZone& chinaTime()
{
    static const QTimeZone zone(8 * 3600); // China keeps no daylight saving
    return zone;
}

QString weekday(const QDate& date)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), hence the minus one; Sunday gives index 6,
    // "日". The date must be valid, since an invalid one gives index -1; cardHtml checks this
    // first.
    static const char16_t* const names[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    return QStringLiteral("星期") + QString::fromUtf16(names[date.dayOfWeek() - 1]);
}

QString dateText(const QDate& date)
{
    // Numbers are not zero-padded: month 5, day 3 gives "5月3日".
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString timeText(const QDateTime& utc)
{
    // Converts before taking the date, so the day can move: 17:30 UTC shows as 01:30 on the
    // following day.
    const QDateTime local = utc.toTimeZone(chinaTime());
    return QStringLiteral("%1月%2日 %3")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.toString(QStringLiteral("HH:mm")));
}

QString answerText(const Invitation::Reply& reply)
{
    // None gives an empty text; replyHtml is only reached for a reply whose answer is not None.
    switch (reply.answer) {
    case Answer::Coming:
        return QStringLiteral("出席 %1 人").arg(reply.people);
    case Answer::NotComing:
        return QStringLiteral("不出席");
    case Answer::Undecided:
        return QStringLiteral("还不确定");
    case Answer::None:
        break;
    }
    return {};
}

QString headerHtml(const PageView& view)
{
    const InvitationCard& card = view.card;
    // A single arg call with three strings fills all markers in one pass, so a "%2" inside the
    // groom's name stays as typed instead of taking the bride's name.
    return QStringLiteral("<header><p class=\"kicker\">诚挚邀请</p><h1>%1 &amp; %2</h1>"
                          "<p>敬邀 <strong>%3</strong></p></header>")
        .arg(esc(card.groom), esc(card.bride), esc(view.party.name));
}

QString cardHtml(const PageView& view)
{
    const InvitationCard& card = view.card;
    QString html =
        QStringLiteral("<section aria-labelledby=\"when\"><h2 id=\"when\">婚礼</h2><dl>");
    // An empty or non-ISO weddingDate drops the whole date row, the lunar line with it.
    const QDate date = QDate::fromString(card.weddingDate, Qt::ISODate);
    if (date.isValid()) {
        html += QStringLiteral("<dt>日期</dt><dd>%1 %2").arg(dateText(date), weekday(date));
        if (!card.lunar.isEmpty())
            html += QStringLiteral("<br>%1").arg(esc(card.lunar));
        html += QStringLiteral("</dd>");
    }
    if (!card.weddingTime.isEmpty())
        html += QStringLiteral("<dt>时间</dt><dd>%1</dd>").arg(esc(card.weddingTime));
    // Either part alone still emits the row; the missing one is left empty.
    if (!card.place.isEmpty() || !card.address.isEmpty())
        html += QStringLiteral("<dt>地点</dt><dd>%1<br><span class=\"muted\">%2</span></dd>")
                    .arg(esc(card.place), esc(card.address));
    html += QStringLiteral("</dl>");
    if (!card.words.isEmpty())
        html += QStringLiteral("<p class=\"words\">%1</p>").arg(esc(card.words));
    // The deadline line appears only for a valid replyBy, even though ReplyDeadline falls back to
    // the wedding date.
    const QDate replyBy = QDate::fromString(card.replyBy, Qt::ISODate);
    if (replyBy.isValid())
        html += QStringLiteral("<p><strong>回复截止：%1</strong></p>").arg(dateText(replyBy));
    return html + QStringLiteral("</section>");
}

QString radio(const char* name, int value, const QString& text, bool checked)
{
    // Chained arg calls each fill the lowest marker left: name takes %1, value %2, then %3 and %4
    // together. text is inserted unescaped; every call here passes a fixed label.
    return QStringLiteral("<label class=\"choice\"><input type=\"radio\" name=\"%1\" "
                          "value=\"%2\"%3 required> %4</label>")
        .arg(QLatin1String(name))
        .arg(value)
        .arg(checked ? QStringLiteral(" checked") : QString(), text);
}

QString checkbox(const char* name, const QString& value, const QString& text, bool checked)
{
    return QStringLiteral("<label class=\"choice\"><input type=\"checkbox\" name=\"%1\" "
                          "value=\"%2\"%3> %4</label>")
        .arg(QLatin1String(name), esc(value), checked ? QStringLiteral(" checked") : QString(),
             esc(text));
}

QString formHtml(const PageView& view)
{
    const SlipFields& fields = view.fields;
    // base carries the stored reply's changes count at the time of rendering, 0 when there is no
    // reply yet.
    QString html = QStringLiteral("<form method=\"post\" action=\"%1\">"
                                  "<input type=\"hidden\" name=\"form\" value=\"%2\">"
                                  "<input type=\"hidden\" name=\"base\" value=\"%3\">")
                       .arg(esc(view.action), esc(view.formToken))
                       .arg(view.reply ? view.reply->changes : 0);
    html += QStringLiteral("<fieldset><legend>是否出席</legend>") +
            radio("answer", 1, QStringLiteral("出席"), fields.answer == Answer::Coming) +
            radio("answer", 2, QStringLiteral("不出席"), fields.answer == Answer::NotComing) +
            radio("answer", 3, QStringLiteral("还不确定"), fields.answer == Answer::Undecided) +
            QStringLiteral("</fieldset>");
    // One option per seat from 1 to seats; the one equal to fields.people is preselected, and
    // FieldsOf keeps people at least 1 so a fresh form preselects "1".
    html += QStringLiteral("<div class=\"field\"><label for=\"people\">出席人数（含您本人，最多 %1 "
                           "人）</label><select id=\"people\" name=\"people\">")
                .arg(view.party.seats);
    for (int n = 1; n <= view.party.seats; ++n)
        html += QStringLiteral("<option value=\"%1\"%2>%1 人</option>")
                    .arg(n)
                    .arg(n == fields.people ? QStringLiteral(" selected") : QString());
    html += QStringLiteral("</select></div>");
    if (!view.party.companions.isEmpty()) {
        html += QStringLiteral("<fieldset><legend>同行的人</legend>");
        // Each checkbox's value is the companion's index in the party list, not the name; FieldsOf
        // maps stored names back to these indices.
        for (int i = 0; i < view.party.companions.size(); ++i)
            html += checkbox("companion", QString::number(i), view.party.companions.at(i),
                             fields.companions.contains(i));
        html += QStringLiteral("</fieldset>");
    }
    html += QStringLiteral("<fieldset><legend>饮食要求</legend>");
    // The choice text serves as both value and label, so the posted value is what DietText joins.
    for (const QString& choice : DietChoices())
        html += checkbox("diet", choice, choice, fields.dietChoices.contains(choice));
    html += QStringLiteral("<div class=\"field\"><label for=\"diet_note\">其他说明（如对什么过敏）"
                           "</label><input type=\"text\" id=\"diet_note\" name=\"diet_note\" "
                           "maxlength=\"200\" value=\"%1\"></div></fieldset>")
                .arg(esc(fields.dietNote));
    html += QStringLiteral("<div class=\"field\"><label for=\"wishes\">祝福</label><textarea "
                           "id=\"wishes\" name=\"wishes\" rows=\"3\" maxlength=\"200\">%1"
                           "</textarea></div><button type=\"submit\">%2</button></form>")
                .arg(esc(fields.wishes), view.reply && view.reply->answer != Answer::None
                                             ? QStringLiteral("修改回复")
                                             : QStringLiteral("发送回复"));
    return html;
}

// The stored reply as text, for the read-only page and above the form.
QString replyHtml(const Invitation::Reply& reply)
{
    // answerText gives "出席 N 人" for Coming, so the people count shows only then.
    QString html = QStringLiteral("<dl><dt>您的回复</dt><dd>%1</dd>").arg(answerText(reply));
    if (!reply.companions.isEmpty())
        html += QStringLiteral("<dt>同行的人</dt><dd>%1</dd>")
                    .arg(esc(reply.companions.join(QStringLiteral("、"))));
    html += QStringLiteral("<dt>饮食要求</dt><dd>%1</dd>")
                .arg(reply.diet.isEmpty() ? QStringLiteral("无") : esc(reply.diet));
    if (!reply.wishes.isEmpty())
        html += QStringLiteral("<dt>祝福</dt><dd class=\"words\">%1</dd>").arg(esc(reply.wishes));
    return html + QStringLiteral("<dt>回复时间</dt><dd>%1</dd></dl>").arg(timeText(reply.replied));
}

QString slipHtml(const PageView& view)
{
    QString html = QStringLiteral("<section aria-labelledby=\"slip\"><h2 id=\"slip\">回执</h2>");
    // Any notice other than None confirms receipt; Replaced also says this reply took the place of
    // one sent from another page.
    if (view.notice != PageView::Notice::None) {
        html += QStringLiteral("<p class=\"notice\" role=\"status\">已收到您的回复，谢谢！");
        if (view.notice == PageView::Notice::Replaced)
            html += QStringLiteral("这次回复替换了在另一个页面发出的回复。");
        html += QStringLiteral("</p>");
    }
    if (!view.errors.isEmpty()) {
        html += QStringLiteral("<div class=\"errors\" role=\"alert\"><p>回复没有发送：</p><ul>");
        for (const QString& error : view.errors)
            html += QStringLiteral("<li>%1</li>").arg(esc(error));
        html += QStringLiteral("</ul></div>");
    }
    const bool answered = view.reply && view.reply->answer != Answer::None;
    if (answered)
        html += replyHtml(*view.reply);
    // Once closed, no form is shown; a guest who never answered is told to contact the couple
    // directly.
    if (!view.open) {
        html += QStringLiteral("<p class=\"muted\">回复已截止%1。</p>")
                    .arg(answered ? QString() : QStringLiteral("，如有变化请直接联系新人"));
    } else {
        if (answered)
            html +=
                QStringLiteral("<p class=\"muted\">截止日期前可以修改回复，以最后一次为准。</p>");
        html += formHtml(view);
    }
    return html + QStringLiteral("</section>");
}

// Joined, never formatted: a guest's text may hold "%1".
QByteArray page(const QString& title, const QString& body)
{
    // The title is escaped here, but body goes in verbatim and must already be escaped markup.
    // kStyle is ASCII, so its Latin-1 and UTF-8 bytes agree and the emitted sheet matches the
    // hashed one; a non-ASCII character in it would break that match.
    return (QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                           "<meta name=\"robots\" content=\"noindex\"><title>") +
            esc(title) + QStringLiteral("</title><style>") + QLatin1String(kStyle) +
            QStringLiteral("</style></head><body><main>") + body +
            QStringLiteral("</main></body></html>"))
        .toUtf8();
}

} // namespace

QByteArray RenderInvitationPage(const PageView& view)
{
    // The raw names are joined here; page() escapes the title.
    return page(view.card.groom + QStringLiteral(" & ") + view.card.bride +
                    QStringLiteral(" 的婚礼邀请"),
                headerHtml(view) + cardHtml(view) + slipHtml(view));
}

QByteArray RenderNoticePage(const QString& heading, const QString& text)
{
    // Both texts are escaped and filled in one pass, so a marker inside heading is not replaced by
    // text.
    return page(
        heading,
        QStringLiteral("<header><h1>%1</h1><p>%2</p></header>").arg(esc(heading), esc(text)));
}

QString InvitationStyleHash()
{
    // Hashes kStyle's bytes up to its terminator, Base64-encodes them and quotes them as a CSP
    // source such as 'sha256-…'; it is computed once.
    static const QString hash =
        QStringLiteral("'sha256-%1'")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(QByteArray(kStyle), QCryptographicHash::Sha256)
                    .toBase64()));
    return hash;
}

const QStringList& DietChoices()
{
    // The order here is the checkbox order. SplitDiet only recognises these exact texts, so
    // renaming one makes older stored replies read as free notes.
    static const QStringList choices = {QStringLiteral("素食"), QStringLiteral("清真"),
                                        QStringLiteral("不吃辣"), QStringLiteral("过敏")};
    return choices;
}

QString DietText(const QStringList& choices, const QString& note)
{
    // Example: choices 素食 and 不吃辣 with note 花生 give "素食、不吃辣；花生"; no choices gives only the note,
    // no note gives only the joined choices.
    const QString chosen = choices.join(QStringLiteral("、"));
    if (note.isEmpty())
        return chosen;
    return chosen.isEmpty() ? note : chosen + QStringLiteral("；") + note;
}

void SplitDiet(const QString& text, QStringList* choices, QString* note)
{
    choices->clear();
    note->clear();
    // Only the first full-width semicolon splits; a later one stays inside the note.
    const qsizetype split = text.indexOf(QStringLiteral("；"));
    const QString head = split < 0 ? text : text.left(split);
    const QStringList parts = head.split(QStringLiteral("、"), Qt::SkipEmptyParts);
    // All parts must be known choices. "少盐、素食" is therefore kept whole as the note, and an empty
    // text gives no parts and an empty note.
    const bool allChoices =
        !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
            return DietChoices().contains(part);
        });
    if (!allChoices) {
        *note = text;
        return;
    }
    *choices = parts;
    if (split >= 0)
        *note = text.mid(split + 1);
}

SlipFields FieldsOf(const Invitation::Reply& reply, const QStringList& companions)
{
    SlipFields fields;
    fields.answer = reply.answer;
    // A reply that is not coming stores 0 people; raising it to 1 keeps the select preselected.
    fields.people = std::max(1, reply.people);
    for (const QString& name : reply.companions) {
        // A stored companion whose name is no longer in the party's list is dropped silently.
        if (const qsizetype at = companions.indexOf(name); at >= 0)
            fields.companions.append(int(at));
    }
    SplitDiet(reply.diet, &fields.dietChoices, &fields.dietNote);
    fields.wishes = reply.wishes;
    return fields;
}

QDateTime ReplyDeadline(const InvitationCard& card)
{
    QDate last = QDate::fromString(card.replyBy, Qt::ISODate);
    if (!last.isValid())
        last = QDate::fromString(card.weddingDate, Qt::ISODate);
    if (!last.isValid())
        return {};
    // Replies stay open through the whole last day: last day D becomes D+1 at 00:00 UTC+8, which
    // is 16:00 UTC on D. With neither date valid, a null QDateTime is returned.
    return QDateTime(last.addDays(1), QTime(0, 0), chinaTime()).toUTC();
}
