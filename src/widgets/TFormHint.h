#pragma once

#include <QDialog>

class QTextEdit;

// "帮助信息": the help text that stands beside a window (the wizard shows its page's help here).
// A read-only text box in blue on a light frame, with no border icons; it never takes the
// focus from the window it helps.
class TFormHint : public QDialog
{
    Q_OBJECT

public:
    explicit TFormHint(QWidget* parent = nullptr);

    QString text() const;
    QTextEdit* textBox() const { return MemoHint; }

private:
    QTextEdit* MemoHint;
};

// Shows the help window of owner (created on first use, a child of owner) at the given place
// with the text (line breaks as in the text), and shows it if it is not showing.
void ShowHintWindow(QWidget* owner, const QString& text, int left, int height, int width, int top);
// Closes the help window of owner if it is open.
void CloseHintWindow(QWidget* owner);
// The help window of owner, or nullptr before the first ShowHintWindow.
TFormHint* HintWindowOf(QWidget* owner);
