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

    // The requests numbered as the dispatcher numbers them (a refused one takes its number too).
    quint64 requestSeq = 0;
    RequestSender sender()
    {
        return {
            [this](const TXMLClientSend& request) -> std::optional<QString> {
                const QString text = RequestText(request, ++requestSeq);
                if (refusing)
                    return std::nullopt;
                sent.append(TXMLClientReceive(text));
                return FormatSeq(requestSeq);
            },
            [this](const TXMLClientSend& request) { return RequestText(request, requestSeq + 1); }};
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
    message.SetCid(QStringLiteral("C1"));
    return TXMLClientReceive(RequestText(message, 1));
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
