#pragma once

#include "Invitations.h"
#include "protocol/Invitation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The invitation page as HTML: phone-first, Chinese, no script and nothing loaded from
// elsewhere; every text from the couple or a guest escaped.

// What the reply slip holds: what a guest sent, or the stored reply shown again.
struct SlipFields
{
    Invitation::Answer answer = Invitation::Answer::None;
    int people = 1;
    QList<int> companions;   // positions in the party's listed companions
    QStringList dietChoices; // of DietChoices()
    QString dietNote;
    QString wishes;
};

struct PageView
{
    enum class Notice
    {
        None,
        Received, // "已收到您的回复，谢谢！"
        Replaced  // received, and it replaced a reply sent from another page meanwhile
    };

    InvitationCard card;
    InvitedParty party;
    std::optional<Invitation::Reply> reply; // the stored reply, when answered
    bool open = true;                       // before the deadline
    QString action;                         // where the form posts (the page's own path)
    QString formToken;
    SlipFields fields;
    Notice notice = Notice::None;
    QStringList errors; // why the last post was not taken
};

QByteArray RenderInvitationPage(const PageView& view);
// A short page with a heading and one sentence ("此邀请已失效").
QByteArray RenderNoticePage(const QString& heading, const QString& text);

// The style sheet's Content-Security-Policy hash source ('sha256-…').
QString InvitationStyleHash();

// The common dietary choices, in the slip's order: 素食, 清真, 不吃辣, 过敏.
const QStringList& DietChoices();
// The stored text of a slip's dietary needs ("素食、过敏；花生"), and back.
QString DietText(const QStringList& choices, const QString& note);
void SplitDiet(const QString& text, QStringList* choices, QString* note);
// The slip's fields as a stored reply shows them.
SlipFields FieldsOf(const Invitation::Reply& reply, const QStringList& companions);

// The end of the reply deadline: the end of REPLY_BY (else of the wedding day) in China time;
// invalid (no end) when neither is a date.
QDateTime ReplyDeadline(const InvitationCard& card);
