#include "net/HtepBuilders.h"

#include "base/DebugLog.h"
#include "base/Settings.h"
#include "protocol/HtepMessage.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<quint64> requestSeq{0};

// The request as the client sends it, with the given sequence text.
QString ClientText(TXMLClientSend send, const QString& cid, const QString& seq)
{
    send.SetCid(cid);
    send.SetStamp(AppSettings().requestStamp);
    return send.GetXmlWithSeq(seq);
}

} // namespace

quint64 RequestSeq()
{
    return requestSeq.load();
}

void SetRequestSeq(quint64 value)
{
    requestSeq.store(value);
}

QString RequestText(TXMLClientSend send, const QString& cid)
{
    return ClientText(std::move(send), cid, FormatSeq(++requestSeq));
}

QString BuildLogin(const QString& cid, const QString& uname, const QString& upass,
                   const QString& uip, const QString& uport)
{
    TXMLClientSend send(u"LOGIN"_s);
    send.AddPara(u"uname"_s, uname);
    send.AddPara(u"tool_name"_s, u"htep_lumo"_s);
    send.AddPara(u"tool_version"_s, u"2.00"_s);
    send.AddPara(u"upass"_s, upass);
    send.AddPara(u"uip"_s, uip);
    send.AddPara(u"uport"_s, uport);
    return RequestText(send, cid);
}

QString BuildLogout(const QString& cid)
{
    return RequestText(TXMLClientSend(u"LOGOUT"_s), cid);
}

QString BuildImOnlineList(const QString& cid)
{
    return RequestText(TXMLClientSend(u"IM_ONLINE_LIST"_s), cid);
}

namespace {

TXMLClientSend ImTalk(const QString& funame, const QString& tuname, const QString& font,
                      const QString& fontSize, const QString& color, const QString& style,
                      const QString& cnt)
{
    TXMLClientSend send(u"IM_TALK"_s);
    send.AddPara(u"funame"_s, funame);
    send.AddPara(u"tuname"_s, tuname);
    send.AddPara(u"font"_s, font);
    send.AddPara(u"font_size"_s, fontSize);
    send.AddPara(u"color"_s, color);
    send.AddPara(u"style"_s, style);
    send.AddPara(u"cnt"_s, cnt);
    return send;
}

TXMLClientSend UserSetInfo(const UserInfo& info)
{
    TXMLClientSend send(u"USER_SET_INFO"_s);
    send.AddPara(u"uname"_s, info.uname);
    send.AddPara(u"email"_s, info.email);
    send.AddPara(u"gender"_s, info.gender);
    send.AddPara(u"bday"_s, info.bday);
    send.AddPara(u"iconid"_s, info.iconid);
    send.AddPara(u"nickname"_s, info.nickname);
    send.AddPara(u"location"_s, info.location);
    send.AddPara(u"qq"_s, info.qq);
    send.AddPara(u"msn"_s, info.msn);
    send.AddPara(u"site"_s, info.site);
    return send;
}

// The sequence the next request will carry, left untaken.
QString NextSeqText()
{
    return FormatSeq(RequestSeq() + 1);
}

} // namespace

QString BuildImTalk(const QString& cid, const QString& funame, const QString& tuname,
                    const QString& font, const QString& fontSize, const QString& color,
                    const QString& style, const QString& cnt)
{
    return RequestText(ImTalk(funame, tuname, font, fontSize, color, style, cnt), cid);
}

QString PreviewImTalk(const QString& cid, const QString& funame, const QString& tuname,
                      const QString& font, const QString& fontSize, const QString& color,
                      const QString& style, const QString& cnt)
{
    return ClientText(ImTalk(funame, tuname, font, fontSize, color, style, cnt), cid,
                      NextSeqText());
}

QString BuildUserSetInfo(const QString& cid, const UserInfo& info)
{
    return RequestText(UserSetInfo(info), cid);
}

QString PreviewUserSetInfo(const QString& cid, const UserInfo& info)
{
    return ClientText(UserSetInfo(info), cid, NextSeqText());
}

QString BuildUserGetInfo(const QString& cid, const QString& uname)
{
    TXMLClientSend send(u"USER_GET_INFO"_s);
    send.AddPara(u"uname"_s, uname);
    return RequestText(send, cid);
}

QString BuildHeartBeat(const QString& cid)
{
    return RequestText(TXMLClientSend(u"HEART_BEAT"_s), cid);
}

QString BuildImPush1Resp(const QString& cid, const QString& res, const QString& funame,
                         const QString& tuname, const QString& msgType, const QString& seq)
{
    TXMLClientSend send(u"IM_PUSH1_RESP"_s);
    send.AddPara(u"res"_s, res);
    send.AddPara(u"funame"_s, funame);
    send.AddPara(u"tuname"_s, tuname);
    send.AddPara(u"msg_type"_s, msgType);
    const QString text = ClientText(send, cid, seq);
    DebugLog(QString(34, u'%') + text);
    return text;
}
