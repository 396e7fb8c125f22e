#pragma once

#include "app/main/MainHooks.h"

class TDataModule1;
class TDataModuleRudp;
class LoginSession;
class TMessageDispatcher;

// The program's own answers to what the main window asks: the login window, the message
// server, the portal, the print preview and the sync flows, all for the login of session.
MainHooks RealHooks(TDataModule1& data, TDataModuleRudp& transport, TMessageDispatcher& dispatcher,
                    LoginSession& session);

// Lets the window act on what the server sends it (heartbeat rules, pushed messages), and the
// community windows beside it, which work with session.
void ConnectServerMessages(TMessageDispatcher& dispatcher, LoginSession& session,
                           TFormMain& window);
