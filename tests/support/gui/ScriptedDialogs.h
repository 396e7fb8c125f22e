#pragma once

#include "widgets/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

// A dialogs service for tests. Each expected box is queued with its answer; every box shown is
// recorded. A box that was not expected (or of another kind) fails the running test with the
// box's text. Installs itself on construction and restores the real boxes on destruction.
class ScriptedDialogs final : public DialogService
{
public:
    struct Box
    {
        Kind kind;
        QString title;
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue the next expected box: its kind and, for Confirm, true for Yes; for Input, the text
    // typed (empty for cancel).
    void expect(Kind kind, bool yes = true);
    void expectInput(const QString& answer);

    // Every box shown so far, in order.
    const QList<Box>& shown() const { return m_shown; }
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    // True when every expected box was shown.
    bool allShown() const { return m_expected.isEmpty(); }
    void clear();

    void info(const QString& text) override;
    void warning(const QString& text) override;
    void message(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;
    QString input(const QString& title, const QString& prompt, const QString& defaultText) override;

private:
    struct Answer
    {
        Kind kind;
        bool yes;
        QString text;
    };
    Answer take(Kind kind, const QString& title, const QString& text);

    QQueue<Answer> m_expected;
    QList<Box> m_shown;
};
