#pragma once

#include "MainHooks.h"

class TDataModule1;
class TDataModuleRudp;
class TMessageDispatcher;

// The program's own answers to what the main window asks: the login window, the message
// server, the portal, the print preview and the sync flows.
MainHooks RealHooks(TDataModule1& data, TDataModuleRudp& transport, TMessageDispatcher& dispatcher);

// Lets the window act on what the server sends it (heartbeat rules, pushed messages).
void ConnectServerMessages(TMessageDispatcher& dispatcher, TFormMain& window);
