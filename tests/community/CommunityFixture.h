#pragma once

#include "base/Settings.h"
#include "community/CommunitySend.h"
#include "net/Htep.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// What the community windows need around them in a test: the session of user "demo"
// (nickname 小明, region 上海), the pictures from beside the program, and a recorder of every
// request the windows send.
struct CommunityFixture
{
    QList<TXMLClientReceive> sent;
    // True: the transport refuses every request (as one too large for a datagram).
    bool refusing = false;

    CommunityFixture()
    {
        Settings settings = AppSettings();
        settings.programDir = qEnvironmentVariable("VELAMO_BIN_DIR");
        settings.dataDir = settings.programDir;
        SetAppSettings(settings);
        session.setUserName(QStringLiteral("demo"));
        session.setNickname(QStringLiteral("小明"));
        session.setLocation(QStringLiteral("上海"));
        session.setCid(QStringLiteral("C1"));
    }

    LoginSession session;

    SendRequestFn sender()
    {
        return [this](const QString& request) {
            if (refusing)
                return false;
            sent.append(TXMLClientReceive(request));
            return true;
        };
    }

    // The requests with cmd, in order.
    QList<TXMLClientReceive> sentOf(const QString& cmd) const
    {
        QList<TXMLClientReceive> matching;
        for (const TXMLClientReceive& request : sent) {
            if (request.GetCmd() == cmd)
                matching.append(request);
        }
        return matching;
    }
};

// A message as the server sends it: cmd and its parameters in order.
inline TXMLClientReceive ServerMessage(const QString& cmd,
                                       const QList<QPair<QString, QString>>& paras)
{
    TXMLClientSend message(cmd);
    for (const auto& [name, value] : paras)
        message.AddPara(name, value);
    return TXMLClientReceive(RequestText(message, QStringLiteral("C1")));
}

// The server's answer to a request: cmd and its parameters, with the request's sequence.
inline TXMLClientReceive AnswerTo(const TXMLClientReceive& request, const QString& cmd,
                                  const QList<QPair<QString, QString>>& paras)
{
    TXMLClientSend message(cmd);
    for (const auto& [name, value] : paras)
        message.AddPara(name, value);
    return TXMLClientReceive(message.GetXmlWithSeq(request.GetSeq()));
}
