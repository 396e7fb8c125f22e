/*
 * Runs the five-page planning wizard as a modal dialog: a step list on the left, a banner with the
 * page title, the stacked pages, and a bar of 取消, 上一步, 下一步 and 完成 buttons. Every page change goes
 * through ShowPage, which posts a pending budget edit when leaving page 2, prepares the target
 * page, and resets the title, check box and button states. StartWizard reads the display flag and
 * loads the plan before exec. ButtonFinishClick reloads the plan, confirms deletions, takes a
 * backup and writes the plan, then shows the completion dialog. done catches every rejecting
 * close, asks before dropping the plan, and clears it.
 */
#include "wizard/TFormGuide.h"

#include "base/Settings.h"
#include "store/AccountParams.h"
#include "store/Backups.h"
#include "tasks/Catalogue.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"
#include "widgets/Pictures.h"
#include "widgets/TFormHint.h"
#include "wizard/GuidePages.h"
#include "wizard/TFormGuideComplete.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The banner's title of each page.
const QString kPageTitles[5] = {u"婚礼向导说明"_s, u"第一步：确定婚礼事项"_s,
                                u"第二步：制定婚礼预算"_s, u"第三步：确定婚礼筹备人员"_s,
                                u"第四步：筹备人员分工"_s};
// The step list: its captions and the page each shows ("完成" shows none).
const QString kStepCaptions[6] = {u"开始"_s,         u"确定婚礼事项"_s, u"制定婚礼预算"_s,
                                  u"确定筹备人员"_s, u"筹备人员分工"_s, u"完成"_s};
// Index of the "完成" step button; it opens no page, and the step list ignores clicks on it.
constexpr int kFinishStep = 5;

QIcon picture(const QString& name)
{
    return QIcon(ProgramFile(name));
}

} // namespace

TFormGuide::TFormGuide(QSqlDatabase db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_db(db)
{
    setObjectName(u"FormGuide"_s);
    setWindowTitle(u"结婚向导"_s);
    setAccessibleName(u"结婚向导"_s);
    setFixedSize(628, 399);

    // The pages are built without a parent and take the stack as parent when they are added below.
    m_hintPage = new TFormGuideHint(*this);
    m_stylePage = new TFormGuideSelectTask(*this);
    m_budgetPage = new TFormGuideBudget(*this);
    m_personPage = new TFormGuidePerson(*this);
    m_dispatchPage = new TFormGuideDispatch(*this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"PanelPages"_s);
    // The stack index is the page number ShowPage uses, so these five must stay in the order 0 to
    // 4.
    for (QWidget* page : {static_cast<QWidget*>(m_hintPage), static_cast<QWidget*>(m_stylePage),
                          static_cast<QWidget*>(m_budgetPage), static_cast<QWidget*>(m_personPage),
                          static_cast<QWidget*>(m_dispatchPage)})
        m_pages->addWidget(page);

    auto* banner = new QLabel(this);
    banner->setObjectName(u"PanelBanner"_s);
    banner->setFixedHeight(Pictures::GuideBannerSize.height());
    banner->setPixmap(picture(Pictures::GuideBanner).pixmap(Pictures::GuideBannerSize));
    banner->setScaledContents(true);
    // The title is a child of the banner laid over its picture with a fixed geometry, not placed
    // in a layout.
    LabelTitle = new QLabel(banner);
    LabelTitle->setObjectName(u"LabelTitle"_s);
    LabelTitle->setStyleSheet(u"color: white; font-size: 15pt; font-weight: bold;"_s);
    LabelTitle->setGeometry(18, 0, 440, Pictures::GuideBannerSize.height());

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(banner);
    right->addWidget(m_pages, 1);
    right->addWidget(buildButtons());

    auto* body = new QHBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(buildStepList());
    body->addLayout(right, 1);
}

QWidget* TFormGuide::buildStepList()
{
    auto* side = new QLabel(this);
    side->setObjectName(u"PanelSteps"_s);
    side->setFixedSize(Pictures::GuideSideSize);
    side->setPixmap(picture(Pictures::GuideSide).pixmap(Pictures::GuideSideSize));
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(14, 60, 8, 60);
    column->setSpacing(6);
    // Six buttons for five pages: for steps 0 to 4 the step index is also the page number.
    for (int step = 0; step < 6; ++step) {
        auto* button = NamedButton<QToolButton>(kStepCaptions[step], kStepCaptions[step], side);
        button->setObjectName(u"ButtonStep%1"_s.arg(step));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(Pictures::GuideStepSize);
        button->setAutoRaise(true);
        button->setStyleSheet(u"QToolButton { border: none; color: #5a1e1e; }"_s);
        connect(button, &QToolButton::clicked, this, [this, step] {
            // The current step and "完成" do nothing.
            if (step != kFinishStep && step != m_page)
                ShowPage(step);
        });
        column->addWidget(button);
        m_stepButtons.append(button);
    }
    column->addStretch(1);
    return side;
}

QWidget* TFormGuide::buildButtons()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"PanelButtons"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 8);
    CheckBoxNoGuide = new QCheckBox(u"以后不再出现此向导"_s, bar);
    CheckBoxNoGuide->setObjectName(u"CheckBoxNoGuide"_s);
    CheckBoxNoGuide->setAccessibleName(u"以后不再出现此向导"_s);
    connect(CheckBoxNoGuide, &QCheckBox::toggled, this, &TFormGuide::CheckBoxNoGuideChange);
    row->addWidget(CheckBoxNoGuide);
    row->addStretch(1);
    // Each button's accessible name is its caption with the '&' mnemonic marker removed; for
    // example, "上一步(&B)" becomes "上一步(B)".
    const auto addButton = [&](QPushButton*& button, const QString& caption, const QString& name,
                               void (TFormGuide::*slot)()) {
        button = NamedButton(caption, QString(caption).remove(u'&'), bar);
        button->setObjectName(name);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
    };
    addButton(ButtonCancel, u"取消"_s, u"ButtonCancel"_s, &TFormGuide::ButtonCancelClick);
    addButton(ButtonBack, u"上一步(&B)"_s, u"ButtonBack"_s, &TFormGuide::ButtonBackClick);
    addButton(ButtonNext, u"下一步(&N)"_s, u"ButtonNext"_s, &TFormGuide::ButtonNextClick);
    addButton(ButtonFinish, u"完成(&F)"_s, u"ButtonFinish"_s, &TFormGuide::ButtonFinishClick);
    return bar;
}

void TFormGuide::StartWizard()
{
    // Cleared on each start so a close in this run asks again, even after a confirmed cancel in an
    // earlier run.
    m_dropConfirmed = false;
    const bool started = RunGuarded([this] {
        const AccountParams account(m_db);
        // A stored flag shows the wizard only when its trimmed text is "1"; for example, " 1 "
        // shows it and "0" hides it. A missing flag is stored as "1".
        if (const std::optional<QString> flag = account.text(AccountParams::DisplayGuide)) {
            m_displayFlag = flag->trimmed() == u"1"_s;
        } else {
            account.setValue(AccountParams::DisplayGuide, u"1"_s);
            m_displayFlag = true;
        }
        // Load replaces the whole plan, so nothing held from an earlier run survives.
        m_plan.Load(m_db);
    });
    // When reading the flag or loading the plan fails, the wizard is not shown at all.
    if (!started)
        return;
    // A fresh start: nothing left open on the budget page of an earlier run is posted.
    m_page = 0;
    ShowPage(0);
    exec();
}

void TFormGuide::ShowPage(int page)
{
    if (page < 0 || page > 4)
        return;
    // The budget page's pending edit is posted before any page prepares, whichever page is the
    // target.
    if (m_page == 2)
        m_budgetPage->PostPendingEdit();
    switch (page) {
    case 0:
        m_hintPage->Prepare();
        break;
    case 1:
        m_stylePage->Prepare();
        break;
    case 2:
        // Page 2 first runs the style page's Prepare, which reloads the plan from the database. It
        // then applies the chosen style, so the budget page prepares from that style's tasks.
        m_stylePage->Prepare();
        RunGuarded([this] { m_plan.ApplyStyle(WeddingStyles::ReadCatalogue(m_db), m_style); });
        m_budgetPage->Prepare();
        break;
    case 3:
        m_personPage->Prepare();
        break;
    case 4:
        m_dispatchPage->Prepare();
        break;
    }
    // m_page changes only after Prepare, so while the target prepares, currentPage still reports
    // the page being left.
    m_page = page;
    m_pages->setCurrentIndex(page);
    LabelTitle->setText(kPageTitles[page]);
    // The check box appears only on the introduction; for example, page 4 enables Back and Finish
    // and disables Next.
    CheckBoxNoGuide->setVisible(page == 0);
    ButtonBack->setEnabled(page > 0);
    ButtonNext->setEnabled(page < 4);
    ButtonFinish->setEnabled(page == 4);
    markStep(page);
}

// Only the current step's button gets the 'on' icon and a bold font; every other button is reset
// on each call.
void TFormGuide::markStep(int page)
{
    for (int step = 0; step < m_stepButtons.size(); ++step) {
        const bool current = step == page;
        m_stepButtons[step]->setIcon(
            picture(current ? Pictures::GuideStepOn : Pictures::GuideStepOff));
        QFont font = m_stepButtons[step]->font();
        font.setBold(current);
        m_stepButtons[step]->setFont(font);
    }
}

void TFormGuide::PrepareCheckBox()
{
    // The box follows the flag, which follows the couple's last choice, so moving between
    // pages never turns their choice back.
    CheckBoxNoGuide->setChecked(!m_displayFlag);
}

// The flag changes before the write, so PrepareCheckBox keeps the box as clicked even when storing
// the value fails.
void TFormGuide::CheckBoxNoGuideChange(bool checked)
{
    m_displayFlag = !checked;
    RunGuarded([&] {
        // Checked stores "0" and unchecked stores "1", the value StartWizard reads as showing the
        // wizard.
        AccountParams(m_db).updateValue(AccountParams::DisplayGuide, checked ? u"0"_s : u"1"_s);
    });
}

void TFormGuide::ShowHelp(const QStringList& parts)
{
    // The help starts with "操作方法：", and a blank line made of CRLF breaks follows the heading and
    // each part.
    QString text = u"操作方法：\r\n\r\n"_s;
    for (const QString& part : parts)
        text += part + u"\r\n\r\n"_s;
    const QRect frame = frameGeometry();
    // The hint opens at the wizard's right frame edge and top, the same spot moveEvent keeps it
    // at.
    ShowHintWindow(this, text, frame.x() + frame.width(), frame.height(), 166, frame.y());
    // The wizard is raised and activated after the hint opens so it stays in front.
    raise();
    activateWindow();
}

void TFormGuide::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The help keeps standing beside the wizard when the wizard is dragged.
    TFormHint* hint = HintWindowOf(this);
    if (hint && hint->isVisible()) {
        const QRect frame = frameGeometry();
        hint->move(frame.x() + frame.width(), frame.y());
    }
}

// Created once on first use and reused afterwards; the wizard owns it as a child.
TFormGuideComplete* TFormGuide::completeWindow()
{
    if (!m_complete)
        m_complete = new TFormGuideComplete(this);
    return m_complete;
}

// On page 0 this asks for page -1, which ShowPage ignores.
void TFormGuide::ButtonBackClick()
{
    ShowPage(m_page - 1);
}

void TFormGuide::ButtonNextClick()
{
    ShowPage(m_page + 1);
}

void TFormGuide::ButtonFinishClick()
{
    // The pending budget edit is posted before the reload. If the reload, the delete question or
    // the backup fails, the finish stops there and the wizard stays open.
    m_budgetPage->PostPendingEdit();
    // Tasks another window removed or replaced since the page was shown take nothing held.
    if (!RunGuarded([this] { m_plan.Reload(m_db); }) || !confirmDeletes() || !backUpBeforeWriting())
        return;
    // A refusal rolls everything back, shows the engine's message and keeps the wizard open.
    if (!RunGuarded([this] { m_plan.Write(m_db); }))
        return;
    // The completion dialog opens only after the write, and its result is not checked, so closing
    // it either way still completes the wizard.
    completeWindow()->exec();
    m_completed = true;
    // planWritten fires before accept; accept reaches the done override, which then emits
    // wizardClosed.
    emit planWritten();
    accept();
}

// Asks once about all deleted tasks that Catalogue reports as worked on. A No takes only those
// tasks out of the deletion set, so deleted tasks without work are still deleted.
bool TFormGuide::confirmDeletes()
{
    QList<Catalogue::WorkedTask> worked;
    if (!RunGuarded([&] { worked = Catalogue::WorkedOn(m_db, m_plan.deletedTaskIds()); }))
        return false;
    if (!worked.isEmpty() && !AskYesNo(u"提示"_s, Catalogue::DeleteWorkedQuestion(worked))) {
        QList<qint64> kept;
        for (const Catalogue::WorkedTask& task : std::as_const(worked))
            kept << task.id;
        m_plan.keepTasks(kept);
    }
    return true;
}

bool TFormGuide::backUpBeforeWriting()
{
    // A plan without changes writes nothing, so no backup is taken for it.
    if (!m_plan.hasChanges())
        return true;
    try {
        // Only a BackupError is caught here; it is reported to the user and stops the finish.
        Backups::Take(m_db, Backups::Reason::Wizard);
    } catch (const Backups::BackupError& error) {
        ShowWarning(Backups::FailureMessage(error));
        return false;
    }
    return true;
}

bool TFormGuide::askCancel()
{
    return AskYesNo(u"Velamo"_s, u"此操作将会使您本次在向导中填写的数据丢失，是否真的要取消?"_s);
}

// Sets m_dropConfirmed so that done, reached through reject, does not ask a second time.
void TFormGuide::ButtonCancelClick()
{
    if (!askCancel())
        return;
    m_dropConfirmed = true;
    reject();
}

// Accept and a confirmed cancel pass straight through; a declined question returns without closing
// and keeps the held plan.
void TFormGuide::done(int result)
{
    // The close box and Escape ask as "取消" does before the held changes are dropped.
    if (result == QDialog::Rejected && !m_dropConfirmed && !askCancel())
        return;
    CloseHintWindow(this);
    // The held changes are discarded on every close, including after a successful write.
    m_plan = WizardPlan();
    QDialog::done(result);
    // Emitted after the base done for every close that gets this far.
    emit wizardClosed();
}
