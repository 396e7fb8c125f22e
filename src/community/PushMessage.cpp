/*
 * Places and fills the pushed-message window. PushWindowPosition works out a position near the
 * bottom-right corner from the screen and available rectangles. The window keeps the last text and
 * link given to SetMessage, and enables "查看" only when there is a link. That button opens the link
 * through OpenPortalLink, while "关闭" only hides the window.
 */
#include "community/PushMessage.h"

#include "widgets/Shell.h"
#include "widgets/Skin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPoint PushWindowPosition(const QRect& screen, const QRect& available, const QSize& window)
{
    // Example: a 1920x1080 screen at 0,0 and the 312x228 window give left 1920 - 312 - 5 = 1603
    // and top 1080 - 228 - 22 = 830.
    int left = screen.x() + screen.width() - window.width() - 5;
    int top = screen.y() + screen.height() - window.height() - 22;
    // Qt's right() and bottom() are the last pixel inside, so these differences are the sizes of
    // the strips outside the available area, and 0 when there is no strip.
    const int taskbarRight = screen.right() - available.right();
    const int taskbarBottom = screen.bottom() - available.bottom();
    if (taskbarRight > 0)
        left -= taskbarRight;
    // Example: available bottom 1039 against screen bottom 1079 is a 40-pixel strip, so top
    // becomes 830 - 40 = 790. A taskbar at the left or top moves nothing.
    if (taskbarBottom > 0)
        top -= taskbarBottom;
    return {left, top};
}

TFormPushMessage::TFormPushMessage(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), MemoMessage(new QPlainTextEdit(this)),
      ButtonView(new QPushButton(u"查看"_s, this)), ButtonClose(new QPushButton(u"关闭"_s, this))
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
    ButtonView->setObjectName(u"ButtonView"_s);
    ButtonView->setAccessibleName(ButtonView->text());
    // It stays disabled until SetMessage gives a non-empty link.
    ButtonView->setEnabled(false);
    ButtonClose->setObjectName(u"ButtonClose"_s);
    ButtonClose->setAccessibleName(ButtonClose->text());
    connect(ButtonView, &QPushButton::clicked, this, &TFormPushMessage::ButtonViewClick);
    // Hiding keeps the widget, with its last text and link, for the next push.
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonView);
    buttons->addWidget(ButtonClose);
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
    ButtonView->setEnabled(!link.isEmpty());
}

void TFormPushMessage::ButtonViewClick()
{
    // The link is checked here as well as through the button's enabled state.
    if (!m_link.isEmpty())
        OpenPortalLink(m_link);
}
