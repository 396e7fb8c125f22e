#include "PushMessage.h"

#include "Shell.h"
#include "Skin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPoint PushWindowPosition(const QRect& screen, const QRect& available, const QSize& window)
{
    int left = screen.x() + screen.width() - window.width() - 5;
    int top = screen.y() + screen.height() - window.height() - 22;
    const int taskbarRight = screen.right() - available.right();
    const int taskbarBottom = screen.bottom() - available.bottom();
    if (taskbarRight > 0)
        left -= taskbarRight;
    if (taskbarBottom > 0)
        top -= taskbarBottom;
    return {left, top};
}

TFormPushMessage::TFormPushMessage(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), MemoMessage(new QPlainTextEdit(this)),
      RzBitBtnView(new QPushButton(u"查看"_s, this)),
      RzBitBtnClose(new QPushButton(u"关闭"_s, this))
{
    setObjectName(u"FormPushMessage"_s);
    setWindowTitle(u"系统消息"_s);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(312, 228);

    auto* caption = new QLabel(u"消息内容："_s, this);
    MemoMessage->setObjectName(u"MemoMessage"_s);
    MemoMessage->setAccessibleName(u"消息内容"_s);
    MemoMessage->setReadOnly(true);
    // The tooltip colours, whatever the skin.
    QPalette memo = MemoMessage->palette();
    memo.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
    memo.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
    MemoMessage->setPalette(memo);
    Skin::KeepOwnColours(MemoMessage);
    RzBitBtnView->setObjectName(u"RzBitBtnView"_s);
    RzBitBtnView->setAccessibleName(RzBitBtnView->text());
    RzBitBtnView->setEnabled(false);
    RzBitBtnClose->setObjectName(u"RzBitBtnClose"_s);
    RzBitBtnClose->setAccessibleName(RzBitBtnClose->text());
    connect(RzBitBtnView, &QPushButton::clicked, this, &TFormPushMessage::RzBitBtnViewClick);
    connect(RzBitBtnClose, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtnView);
    buttons->addWidget(RzBitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(caption);
    layout->addWidget(MemoMessage, 1);
    layout->addLayout(buttons);
}

void TFormPushMessage::SetMessage(const QString& text, const QString& link)
{
    m_text = text;
    m_link = link;
    MemoMessage->setPlainText(text);
    RzBitBtnView->setEnabled(!link.isEmpty());
}

void TFormPushMessage::RzBitBtnViewClick()
{
    if (!m_link.isEmpty())
        OpenPortalLink(m_link);
}
