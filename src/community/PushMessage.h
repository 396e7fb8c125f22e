#pragma once

#include <QRect>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// Where a pushed message opens: 5 pixels from the screen's right edge and 22 from its bottom,
// moved clear of the taskbar (the strip of the screen outside its available area) when that
// lies at the right or at the bottom.
QPoint PushWindowPosition(const QRect& screen, const QRect& available, const QSize& window);

// "系统消息": the notice the server pushed last, above other windows. A new notice replaces
// the text and link of the one before, whether that is still showing or not.
class TFormPushMessage : public QWidget
{
    Q_OBJECT

public:
    explicit TFormPushMessage(QWidget* parent = nullptr);

    // The memo shows text; "查看" is enabled only when there is a link.
    void SetMessage(const QString& text, const QString& link);
    QString text() const { return m_text; }
    QString link() const { return m_link; }

private:
    void ButtonViewClick();

    QPlainTextEdit* MemoMessage;
    QPushButton* ButtonView;
    QPushButton* ButtonClose;
    QString m_text;
    QString m_link;
};
