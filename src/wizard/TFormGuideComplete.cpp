/*
 * Drives the wizard's completion dialog: a timer fills the progress bar two points per tick, and
 * reaching 100 swaps the message, enables 确定 and focuses it. reset restores the opening look; it
 * runs at construction and on every close, so a reused dialog starts again from 0.
 */
#include "wizard/TFormGuideComplete.h"
#include "widgets/NamedControls.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kWorking = u"向导设置完成，系统正在生成婚庆事项安排表"_s;
const QString kDone = u"婚庆事项安排表生成完成，点击确定进入事项表开始管理您的结婚进程"_s;
} // namespace

TFormGuideComplete::TFormGuideComplete(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"FormGuideComplete"_s);
    setAccessibleName(u"向导完成"_s);
    setFixedSize(481, 185);
    setStyleSheet(u"TFormGuideComplete { border: 1px solid #a05050; }"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 20);
    LabelText = new QLabel(this);
    LabelText->setObjectName(u"LabelText"_s);
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignCenter);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(u"ProgressBar"_s);
    ProgressBar->setAccessibleName(u"生成进度"_s);
    ProgressBar->setRange(0, 100);
    ButtonOk = NamedButton(u"确定"_s, u"确定"_s, this);
    ButtonOk->setObjectName(u"ButtonOk"_s);
    layout->addWidget(LabelText);
    layout->addWidget(ProgressBar);
    layout->addWidget(ButtonOk, 0, Qt::AlignCenter);

    TimerProgress = new QTimer(this);
    TimerProgress->setObjectName(u"TimerProgress"_s);
    // At 40 ms and 2 points per tick the bar needs 50 ticks to fill, about 2 seconds.
    TimerProgress->setInterval(40);
    connect(TimerProgress, &QTimer::timeout, this, &TFormGuideComplete::Step);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormGuideComplete::ButtonOkClick);
    reset();
}

int TFormGuideComplete::percent() const
{
    return ProgressBar->value();
}

QString TFormGuideComplete::text() const
{
    return LabelText->text();
}

void TFormGuideComplete::reset()
{
    ProgressBar->setValue(0);
    LabelText->setText(kWorking);
    LabelText->setStyleSheet(u"color: maroon; font-weight: bold;"_s);
    ButtonOk->setEnabled(false);
}

void TFormGuideComplete::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        // The dialog is centred on the owner's frame each time it is shown, and the timer starts
        // on every show.
        move(owner.center() - rect().center());
    }
    TimerProgress->start();
}

void TFormGuideComplete::Step()
{
    // Ticks after 100 change nothing, and qMin keeps the value from passing 100.
    if (ProgressBar->value() >= 100)
        return;
    ProgressBar->setValue(qMin(100, ProgressBar->value() + 2));
    // Only the tick that reaches 100 stops the timer and switches to the finished message.
    if (ProgressBar->value() < 100)
        return;
    TimerProgress->stop();
    ButtonOk->setEnabled(true);
    LabelText->setText(kDone);
    LabelText->setStyleSheet(u"color: black; font-weight: normal; font-size: 8pt;"_s);
    ButtonOk->setFocus();
}

void TFormGuideComplete::ButtonOkClick()
{
    // Stopped before reset so no pending tick moves the bar after it returns to 0.
    TimerProgress->stop();
    reset();
    accept();
}

void TFormGuideComplete::reject()
{
    // Escape ends the same way as 确定: timer stopped, look reset, then the base reject.
    TimerProgress->stop();
    reset();
    QDialog::reject();
}
