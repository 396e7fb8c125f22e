#pragma once

#include <QRect>
#include <QWidget>

class QLabel;

// Where a pushed message opens: 5 pixels from the screen's right edge and 22 from its bottom,
// moved clear of the taskbar (the strip of the screen outside its available area) when that
// lies at the right or at the bottom.
QPoint PushWindowPosition(const QRect& screen, const QRect& available, const QSize& window);

// The window of a pushed message: its text and, when there is one, a link into the portal.
class PushMessagePopup : public QWidget
{
    Q_OBJECT

public:
    explicit PushMessagePopup(QWidget* parent = nullptr);
    void SetMessage(const QString& text, const QString& link);
    QString text() const;
    QString link() const { return m_link; }

private:
    QLabel* m_text;
    QLabel* m_open;
    QString m_link;
};
