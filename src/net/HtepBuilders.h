#pragma once

#include <QString>

class TXMLClientSend;

// The request counter: 0 at start, never reset, raised by one before each request text.
quint64 RequestSeq();
void SetRequestSeq(quint64 value); // tests start the counter where they need it

// The text of a client request: the next value of RequestSeq, the stamp of the settings and
// the given cid.
QString RequestText(TXMLClientSend send, const QString& cid);

// Finished request texts, one builder per request the client sends, each with the session's
// cid it is given. Each takes the next RequestSeq except BuildImPush1Resp, which answers with
// the push's own sequence.

QString BuildLogin(const QString& cid, const QString& uname, const QString& upass,
                   const QString& uip, const QString& uport);
QString BuildLogout(const QString& cid);
QString BuildImOnlineList(const QString& cid);
QString BuildImTalk(const QString& cid, const QString& funame, const QString& tuname,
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

QString BuildUserSetInfo(const QString& cid, const UserInfo& info);

// The texts BuildImTalk and BuildUserSetInfo would make next, without taking a sequence
// number: for measuring a request before it is sent.
QString PreviewImTalk(const QString& cid, const QString& funame, const QString& tuname,
                      const QString& font, const QString& fontSize, const QString& color,
                      const QString& style, const QString& cnt);
QString PreviewUserSetInfo(const QString& cid, const UserInfo& info);
QString BuildUserGetInfo(const QString& cid, const QString& uname);
QString BuildHeartBeat(const QString& cid);
QString BuildImPush1Resp(const QString& cid, const QString& res, const QString& funame,
                         const QString& tuname, const QString& msgType, const QString& seq);
