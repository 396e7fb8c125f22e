/*
 * Builds each client request as a TXMLClientSend carrying its command and cid, then adds that
 * command's parameters. RequestText and BuildImPush1Resp turn a request into text, and both go
 * through ClientText. ClientText stamps a copy with the settings' request stamp and writes it out
 * with a sequence text, so the builders themselves never see a number. RequestText formats the
 * counter value the dispatcher gives it, while the push answer reuses the push's own sequence.
 */
#include "net/HtepBuilders.h"

#include "base/DebugLog.h"
#include "base/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// The request as the client sends it, with the given sequence text.
QString ClientText(TXMLClientSend send, const QString& seq)
{
    // send is taken by value, so the stamp lands on this copy and the caller's request stays as it
    // was built.
    send.SetStamp(AppSettings().requestStamp);
    return send.GetXmlWithSeq(seq);
}

// The common start of every builder: a request holding only the command and the cid.
TXMLClientSend Request(const QString& cmd, const QString& cid)
{
    TXMLClientSend send(cmd);
    send.SetCid(cid);
    return send;
}

} // namespace

QString RequestText(TXMLClientSend request, quint64 seq)
{
    return ClientText(std::move(request), FormatSeq(seq));
}

TXMLClientSend BuildLogin(const QString& cid, const QString& uname, const QString& upass,
                          const QString& uip, const QString& uport)
{
    TXMLClientSend send = Request(u"LOGIN"_s, cid);
    send.AddPara(u"uname"_s, uname);
    // The tool name and version are fixed here rather than read from the settings.
    send.AddPara(u"tool_name"_s, u"htep_lumo"_s);
    send.AddPara(u"tool_version"_s, u"2.00"_s);
    send.AddPara(u"upass"_s, upass);
    send.AddPara(u"uip"_s, uip);
    send.AddPara(u"uport"_s, uport);
    return send;
}

TXMLClientSend BuildLogout(const QString& cid)
{
    return Request(u"LOGOUT"_s, cid);
}

TXMLClientSend BuildImOnlineList(const QString& cid)
{
    return Request(u"IM_ONLINE_LIST"_s, cid);
}

TXMLClientSend BuildImTalk(const QString& cid, const QString& funame, const QString& tuname,
                           const QString& font, const QString& fontSize, const QString& color,
                           const QString& style, const QString& cnt)
{
    TXMLClientSend send = Request(u"IM_TALK"_s, cid);
    send.AddPara(u"funame"_s, funame);
    send.AddPara(u"tuname"_s, tuname);
    send.AddPara(u"font"_s, font);
    send.AddPara(u"font_size"_s, fontSize);
    send.AddPara(u"color"_s, color);
    send.AddPara(u"style"_s, style);
    send.AddPara(u"cnt"_s, cnt);
    return send;
}

TXMLClientSend BuildUserSetInfo(const QString& cid, const UserInfo& info)
{
    TXMLClientSend send = Request(u"USER_SET_INFO"_s, cid);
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

TXMLClientSend BuildUserGetInfo(const QString& cid, const QString& uname)
{
    TXMLClientSend send = Request(u"USER_GET_INFO"_s, cid);
    send.AddPara(u"uname"_s, uname);
    return send;
}

TXMLClientSend BuildHeartBeat(const QString& cid)
{
    return Request(u"HEART_BEAT"_s, cid);
}

QString BuildImPush1Resp(const QString& cid, const QString& res, const QString& funame,
                         const QString& tuname, const QString& msgType, const QString& seq)
{
    TXMLClientSend send = Request(u"IM_PUSH1_RESP"_s, cid);
    send.AddPara(u"res"_s, res);
    send.AddPara(u"funame"_s, funame);
    send.AddPara(u"tuname"_s, tuname);
    send.AddPara(u"msg_type"_s, msgType);
    // seq goes in as given, without FormatSeq, and no counter is touched; the finished text is
    // logged before it is returned.
    const QString text = ClientText(send, seq);
    DebugLog(QString(34, u'%') + text);
    return text;
}
