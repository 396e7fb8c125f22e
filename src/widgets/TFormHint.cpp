/*
 * Provides a help window that stays beside its owner: a read-only, unfocusable text box inside a
 * tool window that shows without activating. Each owner has at most one such window, found as a
 * direct child of the owner. ShowHintWindow creates the window or reuses it, replaces its text,
 * shows it and then sets its outer frame to the requested rectangle. CloseHintWindow hides it, and
 * a later ShowHintWindow reuses it.
 */
#include "widgets/TFormHint.h"

#include <QTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormHint::TFormHint(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(u"FormHint"_s);
    setWindowTitle(u"帮助信息"_s);
    setAccessibleName(u"帮助信息"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    MemoHint = new QTextEdit(this);
    MemoHint->setObjectName(u"MemoHint"_s);
    MemoHint->setAccessibleName(u"帮助信息"_s);
    MemoHint->setReadOnly(true);
    MemoHint->setFocusPolicy(Qt::NoFocus);
    MemoHint->setStyleSheet(
        u"QTextEdit { color: #1f3f9f; background: #f4f8ff; border: 1px solid #b8c8e8; }"_s);
    layout->addWidget(MemoHint);
}

QString TFormHint::text() const
{
    return MemoHint->toPlainText();
}

TFormHint* HintWindowOf(QWidget* owner)
{
    // Only direct children count, so a help window owned by one of the owner's child windows is
    // not taken for the owner's.
    return owner ? owner->findChild<TFormHint*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ShowHintWindow(QWidget* owner, const QString& text, int left, int height, int width, int top)
{
    TFormHint* hint = HintWindowOf(owner);
    if (!hint)
        hint = new TFormHint(owner);
    QString plain = text;
    // The text is copied because replace works in place; Windows line breaks become single
    // newlines.
    hint->textBox()->setPlainText(plain.replace(u"\r\n"_s, u"\n"_s));
    if (!hint->isVisible())
        hint->show();
    // The place is the window's outer frame, as the owner's frame is measured; the frame is
    // known once the window shows.
    const QSize border = hint->frameGeometry().size() - hint->geometry().size();
    hint->resize(width - border.width(), height - border.height());
    hint->move(left, top);
}

void CloseHintWindow(QWidget* owner)
{
    if (TFormHint* hint = HintWindowOf(owner))
        hint->close();
}
