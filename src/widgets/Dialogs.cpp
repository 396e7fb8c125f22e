/*
 * Implements the dialog service with Qt message and input boxes, and routes every free function
 * through whichever service is installed, falling back to one real service for the whole process.
 */
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

const QString kTitle = QStringLiteral("Velamo");

QWidget* owner()
{
    // May be null when no application window is active; the box then has no parent.
    return QApplication::activeWindow();
}

class WidgetDialogs final : public DialogService
{
public:
    void info(const QString& text) override
    {
        QMessageBox::information(owner(), kTitle, text, QMessageBox::Ok);
    }
    void warning(const QString& text) override
    {
        QMessageBox::warning(owner(), kTitle, text, QMessageBox::Ok);
    }
    void message(const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner());
        box.exec();
    }
    bool confirm(const QString& title, const QString& text) override
    {
        // No is the default button, so pressing Enter answers false.
        return QMessageBox::question(owner(), title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    QString input(const QString& title, const QString& prompt, const QString& defaultText) override
    {
        bool ok = false;
        const QString text =
            QInputDialog::getText(owner(), title, prompt, QLineEdit::Normal, defaultText, &ok);
        // A cancelled input returns a null text, even when the user had typed something.
        return ok ? text : QString();
    }
};

DialogService* installed = nullptr;

} // namespace

DialogService& Dialogs()
{
    static WidgetDialogs real;
    // The real service is built on first use and serves whenever nothing is installed.
    return installed ? *installed : real;
}

void SetDialogService(DialogService* service)
{
    // The pointer is stored as given; the caller keeps it alive until it installs nullptr.
    installed = service;
}

void ShowInfo(const QString& text)
{
    Dialogs().info(text);
}

void ShowWarning(const QString& text)
{
    Dialogs().warning(text);
}

void ShowMessage(const QString& title, const QString& text)
{
    Dialogs().message(title, text);
}

bool AskYesNo(const QString& title, const QString& text)
{
    return Dialogs().confirm(title, text);
}

QString AskText(const QString& title, const QString& prompt, const QString& defaultText)
{
    return Dialogs().input(title, prompt, defaultText);
}
