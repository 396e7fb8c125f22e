/*
 * Builds the small always-on-top tool window that shows a pushed message, and works out where such
 * a window opens near the screen's bottom-right corner. SetMessage sets the text, keeps the link
 * and shows the link label only when a link is set; a click on that label opens the kept link.
 */
#include "PushMessagePopup.h"

#include "Shell.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPoint PushWindowPosition(const QRect& screen, const QRect& available, const QSize& window)
{
    // Example: a 1920x1080 screen at the origin and a 312x228 window give left 1920-312-5 = 1603
    // and top 1080-228-22 = 830.
    int left = screen.x() + screen.width() - window.width() - 5;
    int top = screen.y() + screen.height() - window.height() - 22;
    const int taskbarRight = screen.right() - available.right();
    // Both rects use right() and bottom() alike, so each difference is the taskbar's thickness: a
    // 40-pixel bottom taskbar makes it 1079-1039 = 40, and top moves up to 790.
    const int taskbarBottom = screen.bottom() - available.bottom();
    if (taskbarRight > 0)
        left -= taskbarRight;
    if (taskbarBottom > 0)
        top -= taskbarBottom;
    return {left, top};
}

PushMessagePopup::PushMessagePopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_text(new QLabel(this)),
      m_open(new QLabel(this))
{
    setObjectName(u"FormPushMessage"_s);
    setWindowTitle(u"Velamo 消息"_s);
    // This window is not counted when Qt decides whether the last window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(312, 228);
    m_text->setObjectName(u"LabelMessage"_s);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_open->setObjectName(u"LabelLink"_s);
    m_open->setText(u"<a href=\"#\">查看详情</a>"_s);
    // The anchor's own href is not used; the click opens whatever m_link holds at that moment.
    connect(m_open, &QLabel::linkActivated, this, [this] {
        if (!m_link.isEmpty())
            OpenUrl(m_link);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_open, 0, Qt::AlignRight);
}

void PushMessagePopup::SetMessage(const QString& text, const QString& link)
{
    m_text->setText(text);
    m_link = link;
    m_open->setVisible(!link.isEmpty());
}

QString PushMessagePopup::text() const
{
    return m_text->text();
}
