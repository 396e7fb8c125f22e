/*
 * Replaces the program's dialog boxes for as long as an instance lives. Each box the code under
 * test opens goes through take(), which records it and answers from a first-in, first-out queue of
 * expected answers.
 */
#include "ScriptedDialogs.h"

#include <QTest>

ScriptedDialogs::ScriptedDialogs()
{
    SetDialogService(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    SetDialogService(nullptr);
}

void ScriptedDialogs::expect(Kind kind, bool yes)
{
    m_expected.enqueue({kind, yes, QString()});
}

void ScriptedDialogs::expectInput(const QString& answer)
{
    m_expected.enqueue({Kind::Input, true, answer});
}

void ScriptedDialogs::clear()
{
    m_expected.clear();
    m_shown.clear();
}

ScriptedDialogs::Answer ScriptedDialogs::take(Kind kind, const QString& title, const QString& text)
{
    m_shown.append({kind, title, text});
    // Only the kind is matched; the title and text are recorded but not compared.
    if (m_expected.isEmpty() || m_expected.head().kind != kind) {
        const QByteArray why = "unexpected dialog box (" + title.toUtf8() + "): " + text.toUtf8();
        QTest::qFail(why.constData(), __FILE__, __LINE__);
        // The queue is left unchanged, so later boxes still meet the same head; confirm() gets
        // false and input() an empty string.
        return {kind, false, QString()};
    }
    return m_expected.dequeue();
}

void ScriptedDialogs::info(const QString& text)
{
    take(Kind::Info, QStringLiteral("Velamo"), text);
}

void ScriptedDialogs::warning(const QString& text)
{
    take(Kind::Warning, QStringLiteral("Velamo"), text);
}

void ScriptedDialogs::message(const QString& title, const QString& text)
{
    take(Kind::Message, title, text);
}

bool ScriptedDialogs::confirm(const QString& title, const QString& text)
{
    return take(Kind::Confirm, title, text).yes;
}

QString ScriptedDialogs::input(const QString& title, const QString& prompt,
                               const QString& defaultText)
{
    // The queued text is returned whatever the default is.
    Q_UNUSED(defaultText);
    return take(Kind::Input, title, prompt).text;
}
