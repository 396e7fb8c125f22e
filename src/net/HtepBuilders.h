#pragma once

#include "protocol/HtepMessage.h"

#include <QString>

// The text of a client request: the sequence number (its last five digits), the stamp of the
// settings and the cid the request carries. The dispatcher keeps the counter the numbers come
// from; an HTTP post takes its number there too.
QString RequestText(TXMLClientSend request, quint64 seq);

// The requests the client sends, one builder each, with the session's cid they are given; each
// takes its sequence number when the dispatcher sends it.

TXMLClientSend BuildLogin(const QString& cid, const QString& uname, const QString& upass,
                          const QString& uip, const QString& uport);
TXMLClientSend BuildLogout(const QString& cid);
TXMLClientSend BuildImOnlineList(const QString& cid);
TXMLClientSend BuildImTalk(const QString& cid, const QString& funame, const QString& tuname,
                           const QString& font, const QString& fontSize, const QString& color,
                           const QString& style, const QString& cnt);

// The profile fields of USER_SET_INFO and USER_GET_INFO_RESP.
struct UserInfo
{
    QString uname;
    QString email;
    QString gender;
    QString bday;
    QString iconid;
    QString nickname;
    QString location;
    QString qq;
    QString msn;
    QString site;
};

TXMLClientSend BuildUserSetInfo(const QString& cid, const UserInfo& info);
TXMLClientSend BuildUserGetInfo(const QString& cid, const QString& uname);
TXMLClientSend BuildHeartBeat(const QString& cid);
// The finished answer to a push: it carries the push's own sequence, not one of the counter.
QString BuildImPush1Resp(const QString& cid, const QString& res, const QString& funame,
                         const QString& tuname, const QString& msgType, const QString& seq);
