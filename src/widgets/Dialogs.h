#pragma once

#include <QString>

// The one way the program shows message, confirmation and input boxes. Windows call the free
// functions below; tests install a scripted double (ScriptedDialogs) that records every box.
class DialogService
{
public:
    enum class Kind { Info, Warning, Message, Confirm, Input };

    virtual ~DialogService() = default;

    // Modal box owned by the active window, title "Velamo", one OK button.
    virtual void info(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    // A plain box with a title of its own and no icon.
    virtual void message(const QString& title, const QString& text) = 0;
    // Yes/No; true for Yes.
    virtual bool confirm(const QString& title, const QString& text) = 0;
    // A one-line text input; cancel gives an empty text.
    virtual QString input(const QString& title, const QString& prompt,
                          const QString& defaultText) = 0;
};

// The service in use: the real boxes unless a test installed another.
DialogService& Dialogs();

// Installs a service (not owned); nullptr restores the real boxes.
void SetDialogService(DialogService* service);

void ShowInfo(const QString& text);
void ShowWarning(const QString& text);
void ShowMessage(const QString& title, const QString& text);
bool AskYesNo(const QString& title, const QString& text);
QString AskText(const QString& title, const QString& prompt, const QString& defaultText);
