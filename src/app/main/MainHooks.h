#pragma once

#include "app/main/Feature.h"

#include <QString>

class TXMLClientSend;

#include <functional>

class QWidget;
class TFormMain;

// What the main window asks of the rest of the program. main() wires the real login, network
// and sync (RealHooks); tests pass their own so the window runs without a server. An empty
// function does nothing (openers of windows that are not part of the program yet).
struct MainHooks
{
    // Shows the login window; true when the user logged in and the account database is open.
    std::function<bool(TFormMain&)> login;
    // The planning wizard, modal.
    std::function<void(TFormMain&)> openGuide;
    // The window of a feature that is neither the wizard nor a portal page.
    std::function<void(TFormMain&, Feature feature)> openFeature;
    // The add-task dialog and the preparer picker of a task.
    std::function<void(TFormMain&)> openTaskAdd;
    std::function<void(TFormMain&, qint64 taskId)> openPreparerPicker;
    // Queues an htep request to the message server.
    std::function<void(const TXMLClientSend& request)> sendRequest;
    // A plain HTTP GET; throws on failure.
    std::function<QString(const QString& url)> httpGet;
    // Fetches the guests' online replies and applies them, listing anything new in a "新回复"
    // window beside parent (none: quietly); gives the status line's text.
    std::function<QString(TFormMain&, QWidget* parent)> fetchReplies;
    // The close-time upload and LOGOUT (after the task tables are closed).
    std::function<void(TFormMain&)> closeUpload;
    // The task schedule in the print preview.
    std::function<void(TFormMain&)> print;
    // "数据恢复(&Q)".
    std::function<void(TFormMain&)> restore;
    // Ends the program.
    std::function<void()> quit;
};
