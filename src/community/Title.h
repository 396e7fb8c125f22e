#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

// A floating bubble pointing at the task pane's ear handle: a borderless window, transparent
// around the bubble picture, with its text and a small close picture. A click anywhere on it
// emits clicked (the main window then asks the bubble dialog).
class HintBubble : public QWidget
{
    Q_OBJECT

public:
    QString text() const { return m_text; }
    // Moves the bubble so its tail points at the ear handle (handle in screen coordinates).
    void Place(const QRect& handleOnScreen);

signals:
    void clicked();

protected:
    HintBubble(const QString& picture, const QString& text, QPoint offset, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    QPixmap m_close;
    QString m_text;
    QPoint m_offset;
};

// "点击此处展开结婚事项表", placed at the handle's left - 42 and top - 60.
class TFormTitle : public HintBubble
{
    Q_OBJECT
public:
    explicit TFormTitle(QWidget* parent = nullptr);
};

// "点击此处收拢结婚事项表", placed at the handle's left - 135 and top - 60; always on top.
class TFormTitle1 : public HintBubble
{
    Q_OBJECT
public:
    explicit TFormTitle1(QWidget* parent = nullptr);
};
