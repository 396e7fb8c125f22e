/*
 * Draws and places the two hint bubbles. HintBubble loads its picture and close picture, and
 * shapes the window from the picture's alpha. It paints the picture, or a rounded fallback box
 * when the picture is missing, with the close picture at the top right and the word-wrapped text
 * in its box. A left release emits clicked, and Place moves the bubble by a fixed offset from the
 * handle. The two subclasses only choose the picture, text and offset, and the second also stays
 * on top.
 */
#include "community/Title.h"

#include "base/Settings.h"
#include "widgets/Pictures.h"

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

HintBubble::HintBubble(const QString& picture, const QString& text, QPoint offset, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_picture(ProgramFile(picture)), m_close(ProgramFile(Pictures::BubbleClose)), m_text(text),
      m_offset(offset)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Along with WindowDoesNotAcceptFocus, the bubble never takes focus from the active window
    // when it appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(Pictures::BubbleSize);
    // Without a compositing manager a translucent window shows black where the picture is
    // clear; the picture's own outline as the window's shape keeps the corners see-through.
    if (!m_picture.isNull()) {
        // The picture is scaled to the fixed bubble size, the size paintEvent draws it at, so the
        // mask matches what is painted.
        const QImage shape =
            m_picture.toImage().scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        setMask(QBitmap::fromImage(shape.createAlphaMask(Qt::ThresholdAlphaDither)));
    }
    setCursor(Qt::PointingHandCursor);
    setToolTip(text);
}

void HintBubble::Place(const QRect& handleOnScreen)
{
    // Example: a handle at 500,300 with TFormTitle's offset of -42,-60 puts the bubble's top-left
    // at 458,240.
    move(handleOnScreen.topLeft() + m_offset);
}

void HintBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull()) {
        painter.drawPixmap(rect(), m_picture);
    } else {
        painter.setPen(QColor(0xd0, 0x8a, 0x3c));
        painter.setBrush(QColor(0xff, 0xf8, 0xe7));
        // The fallback box leaves out the bottom 14 pixels. The 1-pixel inset on the other sides
        // keeps the pen inside the window.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -14), 8, 8);
    }
    // The close picture sits 8 pixels from the right edge and 6 from the top. It is only drawn, so
    // a click on it emits clicked like a click anywhere else.
    const QRect close(width() - Pictures::BubbleCloseSize.width() - 8, 6,
                      Pictures::BubbleCloseSize.width(), Pictures::BubbleCloseSize.height());
    if (!m_close.isNull())
        painter.drawPixmap(close, m_close);
    painter.setPen(QColor(0x5a, 0x2a, 0x10));
    painter.drawText(QRect(Pictures::BubbleTextLeft, Pictures::BubbleTextTop,
                           Pictures::BubbleTextWidth, Pictures::BubbleTextHeight),
                     Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

void HintBubble::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release counts, and it counts wherever it lands.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

TFormTitle::TFormTitle(QWidget* parent)
    : HintBubble(Pictures::BubbleExpand, u"点击此处展开结婚事项表"_s, QPoint(-42, -60), parent)
{
    setObjectName(u"BubbleExpand"_s);
}

TFormTitle1::TFormTitle1(QWidget* parent)
    : HintBubble(Pictures::BubbleCollapse, u"点击此处收拢结婚事项表"_s, QPoint(-135, -60), parent)
{
    setObjectName(u"BubbleCollapse"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
}
