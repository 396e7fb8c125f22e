#pragma once

#include "community/CommunitySend.h"

#include <QObject>
#include <QPointer>

class TFormChatMain;
class TFormShop;
class TFormUserSetInfo;
class TMessageDispatcher;
class LoginSession;
class TXMLClientReceive;

// The community's top-level windows (chat, profile, merchant search), each created on first
// use and kept for the run, and what the server's messages do to them. Owned by the main
// window; the windows themselves have no parent, so they get taskbar buttons of their own.
class CommunityWindows : public QObject
{
    Q_OBJECT

public:
    // The windows read and update session, which outlives them.
    CommunityWindows(RequestSender send, LoginSession& session, QObject* parent = nullptr);
    ~CommunityWindows() override;

    // Hands the dispatcher's chat and profile messages to the windows.
    void Listen(TMessageDispatcher& dispatcher);

    // "在线交流": prepares the chat window and shows it.
    void OpenChat();
    // "商家查询", modal.
    void OpenShop();
    // "修改我的资料", modal.
    void OpenProfile();

    // nullptr until first use.
    TFormChatMain* chat() const;
    TFormUserSetInfo* profile() const;
    TFormShop* shop() const;

    void OnOnlineList(const TXMLClientReceive& response);
    void OnTalk(const TXMLClientReceive& message);
    void OnTalkResult(const TXMLClientReceive& response);
    void OnUserGetInfo(const TXMLClientReceive& response);
    void OnUserSetInfo(const TXMLClientReceive& response);

private:
    TFormChatMain& Chat();

    RequestSender m_send;
    LoginSession& m_session;
    QPointer<TFormChatMain> m_chat;
    QPointer<TFormUserSetInfo> m_profile;
    QPointer<TFormShop> m_shop;
};
