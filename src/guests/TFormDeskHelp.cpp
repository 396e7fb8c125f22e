/*
 * A small tool window that stays on top of the banquet plan, with five numbered sections, each a
 * bold heading, short instructions and flat buttons used as links. The plan it serves is held by
 * reference and is also its parent; most links simply call the plan's own actions, while the two
 * seating lists are rendered from the plan's database and previewed over the plan. The name-plate
 * link goes through the plan's hooks and does nothing when that hook is unset.
 */
#include "guests/TFormDeskHelp.h"

#include "guests/SeatingReports.h"
#include "guests/TFormDesk.h"
#include "widgets/ActionGuard.h"
#include "widgets/ReportPreview.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// As a top-level tool window, its place is in screen coordinates; it opens at this fixed place and
// size.
constexpr QPoint kScreenPosition(6, 108);
constexpr QSize kSize(163, 590);

// "\r" in the instructions is where the lines break.
QString lines(const QString& text)
{
    QString broken = text;
    return broken.replace(u'\r', u'\n');
}
} // namespace

TFormDeskHelp::TFormDeskHelp(TFormDesk& desk)
    : QWidget(&desk, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      m_desk(desk)
{
    setObjectName(u"FormDeskHelp"_s);
    setWindowTitle(u"座席安排帮助"_s);
    setAccessibleName(u"座席安排帮助"_s);
    setAttribute(Qt::WA_StyledBackground);
    resize(kSize);
    move(kScreenPosition);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    addSection(column, u"一、添加桌子"_s);
    connect(addLink(column, u"添加桌子"_s, u"LinkAddTable"_s), &QPushButton::clicked, this,
            &TFormDeskHelp::AddTableClick);
    connect(addLink(column, u"一次添加多张桌子"_s, u"LinkAddTables"_s), &QPushButton::clicked, this,
            &TFormDeskHelp::AddTablesClick);
    addSection(column, u"二、拖动桌子"_s);
    addText(column, lines(u"把鼠标移到桌子处，\r您会看到一个十字\r键头，就可以开始\r拖动了"_s));
    addSection(column, u"三、打印座位图"_s);
    connect(addLink(column, u"打印桌子摆放"_s, u"LinkPrintChart"_s), &QPushButton::clicked, this,
            &TFormDeskHelp::PrintChartClick);
    connect(addLink(column, u"打印座位安排(按桌子排)"_s, u"LinkListByTable"_s),
            &QPushButton::clicked, this, &TFormDeskHelp::ListByTableClick);
    connect(addLink(column, u"打印座位安排(按人名排)"_s, u"LinkListByGuest"_s),
            &QPushButton::clicked, this, &TFormDeskHelp::ListByGuestClick);
    addSection(column, u"四、打印名牌"_s);
    addText(column, lines(u"用来放在每个座位\r上显示嘉宾姓名"_s));
    connect(addLink(column, u"打印名牌"_s, u"LinkNamePlates"_s), &QPushButton::clicked, this,
            &TFormDeskHelp::NamePlatesClick);
    addSection(column, u"五、检查座位安排"_s);
    addText(
        column,
        lines(
            u"交给酒店之前，看看\r有没有超员、拆散\r同来的客人、违反\r座位规则等问题。\r蓝色下划线的客人\r座位已锁定"_s));
    connect(addLink(column, u"检查座位安排"_s, u"LinkPlanCheck"_s), &QPushButton::clicked, this,
            &TFormDeskHelp::PlanCheckClick);
    column->addStretch(1);
}

void TFormDeskHelp::addSection(QVBoxLayout* column, const QString& title)
{
    auto* label = new QLabel(title, this);
    label->setProperty("skinRole", u"banner"_s);
    label->setContentsMargins(6, 3, 6, 3);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // A little space above each heading separates the sections.
    column->addSpacing(6);
    column->addWidget(label);
}

void TFormDeskHelp::addText(QVBoxLayout* column, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setContentsMargins(6, 2, 0, 2);
    column->addWidget(label);
}

QPushButton* TFormDeskHelp::addLink(QVBoxLayout* column, const QString& text, const QString& name)
{
    auto* link = new QPushButton(text, this);
    link->setObjectName(name);
    link->setAccessibleName(text);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setProperty("link", true);
    // Left-aligned, so each flat button keeps its own width instead of stretching across the
    // column.
    column->addWidget(link, 0, Qt::AlignLeft);
    return link;
}

void TFormDeskHelp::AddTableClick()
{
    // The plan reads the cursor now, so the new table lands near the pointer, which is over this
    // link.
    m_desk.AddTableClick();
}

void TFormDeskHelp::AddTablesClick()
{
    m_desk.AddTablesClick();
}

void TFormDeskHelp::PrintChartClick()
{
    m_desk.PrintChart();
}

void TFormDeskHelp::ListByTableClick()
{
    RunGuarded([this] {
        // Rendering reads the database, so a failure is caught by the guard; the preview opens
        // over the plan.
        ShowReportPreview(RenderSeatingList(m_desk.database(), SeatingOrder::ByTable), &m_desk);
    });
}

void TFormDeskHelp::ListByGuestClick()
{
    RunGuarded([this] {
        ShowReportPreview(RenderSeatingList(m_desk.database(), SeatingOrder::ByGuest), &m_desk);
    });
}

void TFormDeskHelp::NamePlatesClick()
{
    // The hook is handed the help window as the parent of the window it opens.
    if (m_desk.hooks().openNamePlates)
        m_desk.hooks().openNamePlates(this);
}

void TFormDeskHelp::PlanCheckClick()
{
    // The plan runs its own check and prints it.
    m_desk.PrintPlanCheck();
}
