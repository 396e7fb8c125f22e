#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The closing progress dialog of the wizard: "向导设置完成，系统正在生成婚庆事项安排表" while the
// bar fills by 2 % every 40 ms, then
// "婚庆事项安排表生成完成，点击确定进入事项表开始管理您的结婚进程" and "确定" enabled. "确定" and
// Escape stop the timer, put the dialog back to its first look and close it (the plan is
// written before the dialog opens).
//
// The steps run on TimerProgress; a test stops the timer and calls Step itself, so it never
// waits for the 2 seconds.
class TFormGuideComplete : public QDialog
{
    Q_OBJECT

public:
    explicit TFormGuideComplete(QWidget* parent = nullptr);

    int percent() const;
    QString text() const;
    QTimer* timer() const { return TimerProgress; }
    QPushButton* okButton() const { return ButtonOk; }

public slots:
    void Step();          // one tick of TimerProgress
    void ButtonOkClick(); // "确定"

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes it as "确定" does, its timer stopped.
    void reject() override;

private:
    void reset();

    QLabel* LabelText;
    QProgressBar* ProgressBar;
    QPushButton* ButtonOk;
    QTimer* TimerProgress;
};
