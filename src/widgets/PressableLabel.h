#pragma once

#include <QLabel>

// A label that acts like a button for those who do not use a mouse: it takes the keyboard
// focus with Tab, Space or Enter presses it, and the accessibility bus sees a button whose
// name is its caption (or accessibleName) with a Press action. The mouse stays with whoever
// owns the label (a page that answers clicks on its area, an event filter).
class PressableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PressableLabel(const QString& text = QString(), QWidget* parent = nullptr);

signals:
    void pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
