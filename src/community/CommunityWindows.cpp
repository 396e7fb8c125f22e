/*
 * Creates and holds the community windows, and routes the dispatcher's chat and profile signals to
 * them. Each window is made on first use: Chat on demand, the shop and profile dialogs when
 * opened. Handlers for responses act only on windows that already exist, except OnTalk, which
 * creates the chat window. The profile dialog's profileSaved and the chat window's
 * editProfileRequested link the two windows through this object.
 */
#include "community/CommunityWindows.h"

#include "community/ChatMain.h"
#include "community/Shop.h"
#include "community/UserSetInfo.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"

RequestSender SenderOf(TMessageDispatcher& dispatcher)
{
    // Both lambdas capture the dispatcher by reference, so it must outlive every copy of the
    // returned sender.
    return {
        [&dispatcher](const TXMLClientSend& request) { return dispatcher.SendRequest(request); },
        [&dispatcher](const TXMLClientSend& request) {
            return dispatcher.NextRequestText(request);
        }};
}

CommunityWindows::CommunityWindows(RequestSender send, LoginSession& session, QObject* parent)
    : QObject(parent), m_send(std::move(send)), m_session(session)
{
}

CommunityWindows::~CommunityWindows()
{
    // The windows have no parent and are deleted here. Each QPointer is null if its window is
    // already gone, and deleting null does nothing.
    delete m_profile;
    delete m_shop;
    delete m_chat;
}

TFormChatMain* CommunityWindows::chat() const
{
    return m_chat;
}

TFormUserSetInfo* CommunityWindows::profile() const
{
    return m_profile;
}

TFormShop* CommunityWindows::shop() const
{
    return m_shop;
}

void CommunityWindows::Listen(TMessageDispatcher& dispatcher)
{
    connect(&dispatcher, &TMessageDispatcher::onlineListResponse, this,
            &CommunityWindows::OnOnlineList);
    connect(&dispatcher, &TMessageDispatcher::talkReceived, this, &CommunityWindows::OnTalk);
    connect(&dispatcher, &TMessageDispatcher::talkResponse, this, &CommunityWindows::OnTalkResult);
    connect(&dispatcher, &TMessageDispatcher::userGetInfoResponse, this,
            &CommunityWindows::OnUserGetInfo);
    connect(&dispatcher, &TMessageDispatcher::userSetInfoResponse, this,
            &CommunityWindows::OnUserSetInfo);
}

TFormChatMain& CommunityWindows::Chat()
{
    if (!m_chat) {
        m_chat = new TFormChatMain(m_send, m_session);
        // The connection is made once, when the window is created, so a profile request from the
        // chat window never runs OpenProfile twice.
        connect(m_chat, &TFormChatMain::editProfileRequested, this, &CommunityWindows::OpenProfile);
    }
    return *m_chat;
}

void CommunityWindows::OpenChat()
{
    TFormChatMain& chat = Chat();
    // Prepare runs on every opening, including when the window is already shown.
    chat.Prepare();
    chat.show();
    chat.raise();
    chat.activateWindow();
}

void CommunityWindows::OpenShop()
{
    if (!m_shop)
        m_shop = new TFormShop;
    m_shop->Prepare();
    // exec blocks until the dialog closes.
    m_shop->exec();
}

void CommunityWindows::OpenProfile()
{
    if (!m_profile) {
        m_profile = new TFormUserSetInfo(m_send, m_session);
        // The saved nickname reaches the chat window only if one has been created.
        connect(m_profile, &TFormUserSetInfo::profileSaved, this, [this](const QString& nickname) {
            if (m_chat)
                m_chat->SetNickname(nickname);
        });
    }
    m_profile->Prepare();
    m_profile->exec();
}

void CommunityWindows::OnOnlineList(const TXMLClientReceive& response)
{
    if (m_chat)
        m_chat->UpdateOnlineList(response);
}

void CommunityWindows::OnTalk(const TXMLClientReceive& message)
{
    TFormChatMain& chat = Chat();
    // An open window takes the message as it is; only a closed one starts afresh.
    if (!chat.IsFollowingOnlineList())
        chat.Prepare();
    chat.show();
    chat.ShowTalk(message);
}

void CommunityWindows::OnTalkResult(const TXMLClientReceive& response)
{
    if (m_chat)
        m_chat->ShowTalkResult(response);
}

void CommunityWindows::OnUserGetInfo(const TXMLClientReceive& response)
{
    // The names come from the session as it stands when the response is handled, not from the
    // response itself.
    if (m_chat)
        m_chat->SetOwnNames(m_session.userName(), m_session.nickname());
    if (m_profile)
        m_profile->FillProfile(response);
}

void CommunityWindows::OnUserSetInfo(const TXMLClientReceive& response)
{
    if (m_profile)
        m_profile->ShowSaveResult(response);
}
