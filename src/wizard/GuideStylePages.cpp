/*
 * Builds two wizard pages, each holding a reference to the hosting TFormGuide: an introduction
 * that lists the four steps, and the style page. The style page has three style buttons, a
 * numbered list of the chosen style's catalogue entries, and buttons to customise or restore those
 * entries. Each page's Prepare first syncs the host's "以后不再出现此向导" box; the style page then reloads
 * the host's plan and redraws. ShowStyle is the one redraw path: it reads the chosen style from
 * the host, highlights that style's button and refills the list from the catalogue. It runs after
 * a style click, after an accepted customisation and after a reset to defaults.
 */
#include "wizard/GuidePages.h"

#include "base/Settings.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/TFormStyleDiy.h"
#include "widgets/ActionGuard.h"
#include "widgets/NamedControls.h"
#include "widgets/Pictures.h"
#include "widgets/TFormHint.h"
#include "wizard/TFormGuide.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Makes a word-wrapped label owned by parent; bold labels also get the step-heading style sheet.
QLabel* text(const QString& caption, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(caption, parent);
    label->setWordWrap(true);
    if (bold)
        label->setStyleSheet(u"font-weight: bold; color: #8b1a1a;"_s);
    return label;
}

} // namespace

TFormGuideHint::TFormGuideHint(TFormGuide& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(u"FormGuideHint"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 4);
    column->setSpacing(4);
    column->addWidget(text(u"结婚为人生大事，能给人留下一生最美好的回忆。"_s, this));
    column->addWidget(text(u"如何才能办好婚礼呢，本向导可帮助您轻松完成。"_s, this));
    // Each step is a heading plus its sentence split in two pieces; the loop joins the pieces into
    // one label, and grid row i holds step i.
    const QStringList steps[4] = {
        {u"第一步："_s, u"确定您的婚礼需办理哪些事情，系统提供了简洁、时尚、"_s,
         u"豪华等模板供您选择，您也可以自定义所需办理的事情。"_s},
        {u"第二步："_s, u"确定您筹办婚礼的预算，可以帮助您很好的控制花费哦"_s,
         u"，同时您也可以看到别人婚礼的花费情况。"_s},
        {u"第三步："_s, u"确定请哪些人帮助您筹办，结婚这么大的事，把身边的"_s,
         u"亲朋好友动员起来帮我一起筹办。"_s},
        {u"第四步："_s, u"筹办人员分工，开始办事啦，责任分工到位，确保婚礼"_s, u"按计划进行。"_s}};
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setVerticalSpacing(8);
    for (int step = 0; step < 4; ++step) {
        grid->addWidget(text(steps[step].at(0), this, true), step, 0, Qt::AlignTop);
        grid->addWidget(text(steps[step].at(1) + steps[step].at(2), this), step, 1);
    }
    // Only the text column stretches, so the headings stay as narrow as their text.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    column->addStretch(1);
}

// Closes the host's help window after syncing the box, so coming back from a later page leaves no
// help beside the introduction.
void TFormGuideHint::Prepare()
{
    m_host.PrepareCheckBox();
    CloseHintWindow(&m_host);
}

TFormGuideSelectTask::TFormGuideSelectTask(TFormGuide& host, QWidget* parent)
    : QWidget(parent), m_host(host)
{
    setObjectName(u"FormGuideSelectTask"_s);
    auto* styles = new QHBoxLayout;
    // Styles are numbered 1 to 3 and button n sits at m_styleButtons[n - 1]; each click passes its
    // own number, captured by value.
    for (int style = 1; style <= 3; ++style) {
        auto* button = new QPushButton(WeddingStyles::Caption(style), this);
        button->setObjectName(u"ButtonStyle%1"_s.arg(style));
        button->setAccessibleName(WeddingStyles::Caption(style));
        button->setFixedSize(Pictures::GuideButtonSize);
        // Not auto-default, so focusing a style button does not make it the button that Enter
        // presses.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, style] { StyleClick(style); });
        styles->addWidget(button);
        m_styleButtons[style - 1] = button;
    }
    styles->addStretch(1);

    ListTasks = new QListWidget(this);
    ListTasks->setObjectName(u"ListTasks"_s);
    ListTasks->setAccessibleName(u"婚礼事项"_s);
    // The entries are sentences: they wrap to the list's width instead of running off it.
    ListTasks->setWordWrap(true);
    // Adjust lays the items out again when the list resizes, and with the horizontal bar off the
    // wrapped entries refit to the viewport width.
    ListTasks->setResizeMode(QListView::Adjust);
    ListTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListTasks->setSpacing(1);

    auto* custom = NamedButton(u"自定义(&D)..."_s, u"自定义..."_s, this);
    custom->setObjectName(u"ButtonCustom"_s);
    custom->setAutoDefault(false);
    connect(custom, &QPushButton::clicked, this, &TFormGuideSelectTask::ButtonCustomClick);
    auto* reset = NamedButton(u"默认(&S)"_s, u"默认"_s, this);
    reset->setObjectName(u"ButtonDefault"_s);
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &TFormGuideSelectTask::ButtonDefaultClick);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(custom);
    actions->addWidget(reset);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 0);
    column->addLayout(styles);
    column->addWidget(ListTasks, 1);
    column->addLayout(actions);
}

void TFormGuideSelectTask::Prepare()
{
    m_host.PrepareCheckBox();
    // Windows opened from here write at once; the plan keeps what it holds for the tasks
    // that still exist.
    RunGuarded([this] { m_host.plan().Reload(m_host.database()); });
    m_host.ShowHelp(
        {u"1.点击按钮 \"简洁婚礼\" 或 \"时尚婚礼\" 或 \"豪华婚礼\"后，婚礼事项就基本上确定下来了"_s,
         u"2.如果此类婚礼的事项不符合您的要求，还可点击 \"自定义\" 来修改此类型婚礼所需办的事项"_s,
         u"温馨提示："_s,
         u"确定婚礼事项很重要，后面的婚礼预算和人员分工都是针对您在这里选出的事项来进行操作"_s});
    ShowStyle();
}

// The button images follow the host's chosen style rather than the last click, so reopening the
// page shows the style still held by the host.
void TFormGuideSelectTask::ShowStyle()
{
    const int chosen = m_host.chosenStyle();
    for (int style = 1; style <= 3; ++style) {
        const bool active = style == chosen;
        const QString file =
            ProgramFile(active ? Pictures::GuideButtonOn : Pictures::GuideButtonOff);
        m_styleButtons[style - 1]->setStyleSheet(
            u"QPushButton { border-image: url(%1); color: %2; font-weight: bold; }"_s.arg(
                file, active ? u"white"_s : u"black"_s));
    }
    // The list is cleared before the catalogue is read, so a failed read leaves none of the old
    // entries behind.
    ListTasks->clear();
    RunGuarded([&] {
        const QList<CatalogueEntry> entries =
            WeddingStyles::EntriesOf(WeddingStyles::ReadCatalogue(m_host.database()), chosen);
        // Entries are numbered from 1; for example, the third entry shows as "3、" followed by its
        // content.
        for (int i = 0; i < entries.size(); ++i)
            ListTasks->addItem(QString::number(i + 1) + u"、"_s + entries.at(i).content);
    });
}

void TFormGuideSelectTask::StyleClick(int style)
{
    // Choosing a style writes nothing.
    m_host.setChosenStyle(style);
    ShowStyle();
}

void TFormGuideSelectTask::ButtonCustomClick()
{
    // Reuses a customisation window already parented to the host. A new one is parented to the
    // host so later clicks find it, and it gets the host's selection window only when one is set.
    auto* window = m_host.findChild<TFormStyleDiy*>();
    if (!window) {
        window = new TFormStyleDiy(m_host.database(), &m_host);
        if (m_host.selectionWindow())
            window->setSelectionWindow(m_host.selectionWindow());
    }
    // Prepare runs on every open so the window works on the currently chosen style; only an
    // accepted window triggers a redraw of the list.
    window->Prepare(m_host.chosenStyle());
    if (window->exec() == QDialog::Accepted)
        ShowStyle();
}

void TFormGuideSelectTask::ButtonDefaultClick()
{
    const int chosen = m_host.chosenStyle();
    RunGuarded([&] {
        const QSqlDatabase db = m_host.database();
        Transaction transaction(db);
        // The update is prepared once and rebound for each entry that needs resetting.
        Statement reset(db, u"UPDATE DEFINE SET CURRENT_STYLE = DEFAULT_STYLE WHERE ID = ?"_s);
        // For example, an entry with CURRENT_STYLE 0 and a different DEFAULT_STYLE is reset
        // whichever style is chosen, while an entry already at its default writes nothing.
        for (const CatalogueEntry& entry : WeddingStyles::ReadCatalogue(db)) {
            // Entries that belong only to other styles are left alone.
            if (entry.currentStyle != entry.defaultStyle &&
                (entry.currentStyle == 0 || WeddingStyles::Includes(entry.currentStyle, chosen)))
                reset.bind(entry.id).exec();
        }
        // The commit comes only after every update, so all the resets of one click are written
        // together.
        transaction.commit();
    });
    // The list is redrawn even when the reset did not run, showing what the catalogue then holds.
    ShowStyle();
}
