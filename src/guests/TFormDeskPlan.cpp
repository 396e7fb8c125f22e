// The plan window's dragging, its context menu, the seating proposal and the seating chart.
#include "guests/DeskItems.h"
#include "guests/SeatingReports.h"
#include "guests/TFormDesk.h"
#include "guests/TFormDeskHelp.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/ReportPreview.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The chart is drawn at three times the screen's pixels so the printout stays sharp.
constexpr qreal kChartScale = 3.0;
// AutoSeatClick clamps the stored plan capacity to this before presetting the spin box, so a
// larger stored capacity starts the proposal at 99.
constexpr int kMaxCapacity = 99;
} // namespace

// ---- dragging

QRectF TFormDesk::focusRect() const
{
    return m_focus->rect();
}

bool TFormDesk::isFocusRectVisible() const
{
    return m_focus->isVisible();
}

// Only the outline follows the pointer: it starts as the piece's drag rectangle moved to the
// piece's scene position, and the piece itself stays put until finishDrag. An unknown id leaves
// m_dragging unchanged, so later moves and the release are ignored.
void TFormDesk::startDrag(qint64 id, const QPointF& scenePoint)
{
    DeskPieceItem* pressed = piece(id);
    if (!pressed)
        return;
    m_dragging = true;
    m_dragId = id;
    m_pressPoint = scenePoint;
    m_lastPoint = scenePoint;
    m_focus->setRect(pressed->dragRect().translated(pressed->pos()));
    m_focus->show();
}

void TFormDesk::moveDrag(const QPointF& scenePoint)
{
    if (!m_dragging)
        return;
    // The outline moves by the step since the previous event, so m_lastPoint must be updated every
    // time; e.g. press at (100,100), then moves to (110,105) and (120,105) translate it by (10,5)
    // and then (10,0).
    m_focus->setRect(m_focus->rect().translated(scenePoint - m_lastPoint));
    m_lastPoint = scenePoint;
}

void TFormDesk::finishDrag(const QPointF& scenePoint)
{
    // Hidden before the check, so a release without a started drag still clears any outline left
    // showing.
    m_focus->hide();
    if (!m_dragging)
        return;
    m_dragging = false;
    DeskPieceItem* moved = piece(m_dragId);
    if (!moved)
        return;
    // Uses the total offset since the press: a piece at (200,50) pressed at (210,60) and released
    // at (260,90) gets the target (250,80), which DrawnPosition then turns into the stored and
    // drawn position.
    const QPointF target = moved->pos() + (scenePoint - m_pressPoint);
    const QPoint drawn = DrawnPosition(int(std::lround(target.x())), int(std::lround(target.y())));
    moved->setPos(drawn);
    RunGuarded([&] {
        // Id 0 stands for the stage, the same id layOutGuestNames gives it; the stage goes to the
        // session store and tables through SaveTablePosition.
        if (m_dragId == 0)
            m_session.store().saveStagePosition(drawn.x(), drawn.y());
        else
            SaveTablePosition(m_dragId, drawn.x(), drawn.y());
    });
    updateSceneRect();
}

// Gathers every table's id, position and names, plus the stage as id 0, and gives each table the
// area GuestNameAreas returns for its id; a table missing from the result gets an empty QRectF.
void TFormDesk::layOutGuestNames()
{
    QList<PlanPiece> pieces;
    QHash<qint64, QStringList> names;
    for (DeskTableItem* table : std::as_const(m_tables)) {
        pieces.append({table->id(), table->pos()});
        names.insert(table->id(), table->names());
    }
    if (m_stage)
        pieces.append({0, m_stage->pos()});
    const QHash<qint64, QRectF> areas = GuestNameAreas(pieces, names, GuestNameFont());
    for (DeskTableItem* table : std::as_const(m_tables))
        table->setNameArea(areas.value(table->id()));
}

void TFormDesk::updateSceneRect()
{
    layOutGuestNames();
    // The plan starts at the window's corner and grows with the pieces placed beyond it.
    QRectF extent(QPointF(0, 0), QSizeF(m_view->viewport()->size()));
    for (DeskTableItem* table : std::as_const(m_tables))
        extent = extent.united(table->mapRectToScene(table->boundingRect()).adjusted(0, 0, 20, 20));
    if (m_stage)
        extent = extent.united(m_stage->mapRectToScene(m_stage->boundingRect()));
    // The scene always starts at the origin, so a piece placed at negative coordinates lies
    // outside the scene rect rather than extending it.
    extent.setTopLeft(QPointF(0, 0));
    m_scene->setSceneRect(extent);
}

void TFormDesk::showContextMenu(const QPoint& viewPoint)
{
    // Over a table or the stage the right button drags; the menu belongs to the empty plan.
    if (dynamic_cast<DeskPieceItem*>(m_view->itemAt(viewPoint)))
        return;
    // popup does not block; the menu opens at the screen position of the click.
    m_menu->popup(m_view->viewport()->mapToGlobal(viewPoint));
}

// ---- automatic seating

QWidget* TFormDesk::buildProposalPanel()
{
    // The frame is parented to the window, not put in a layout here. The caller decides where it
    // goes; placeButtons runs after every size change.
    auto* panel = new QFrame(this);
    panel->setObjectName(u"PanelProposal"_s);
    panel->setAccessibleName(u"自动安排座位"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    auto* title = new QLabel(u"自动安排座位"_s, panel);
    title->setProperty("skinRole", u"banner"_s);
    title->setContentsMargins(8, 4, 8, 4);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    m_proposalText = new QLabel(panel);
    m_proposalText->setObjectName(u"LabelProposal"_s);
    m_proposalText->setWordWrap(true);
    // Wide enough for the sentence on one line with a three-digit count.
    m_proposalText->setFixedWidth(380);
    column->addWidget(m_proposalText);

    auto* capacityRow = new QHBoxLayout;
    auto* capacityLabel = new QLabel(u"每桌人数："_s, panel);
    m_capacity = new QSpinBox(panel);
    m_capacity->setObjectName(u"SpinCapacity"_s);
    m_capacity->setAccessibleName(u"每桌人数"_s);
    m_capacity->setRange(1, kMaxCapacity);
    capacityLabel->setBuddy(m_capacity);
    capacityRow->addWidget(capacityLabel);
    capacityRow->addWidget(m_capacity);
    capacityRow->addStretch(1);
    column->addLayout(capacityRow);
    // A new capacity re-proposes only while a proposal is running; outside one the value just
    // waits for the next AutoSeatClick.
    connect(m_capacity, &QSpinBox::valueChanged, this, [this](int capacity) {
        if (m_session.isProposing())
            proposeSeating(capacity);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"确定"_s, panel);
    ok->setObjectName(u"ButtonProposalOk"_s);
    ok->setAccessibleName(u"确定"_s);
    auto* cancel = new QPushButton(u"取消"_s, panel);
    cancel->setObjectName(u"ButtonProposalCancel"_s);
    cancel->setAccessibleName(u"取消"_s);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    // OK stores the proposal through AcceptProposal, and Cancel restores the tables through
    // DropProposal.
    connect(ok, &QPushButton::clicked, this, &TFormDesk::AcceptProposal);
    connect(cancel, &QPushButton::clicked, this, &TFormDesk::DropProposal);
    return panel;
}

bool TFormDesk::hasProposal() const
{
    return m_session.isProposing();
}

void TFormDesk::AutoSeatClick()
{
    if (m_tables.isEmpty()) {
        ShowInfo(u"还没有桌子，请先添加桌子"_s);
        return;
    }
    // An earlier proposal is dropped first, so the texts saved below are the tables' real guests
    // and not proposed ones.
    DropProposal();
    // The plan is read once here; the proposal, its counts and a change of the capacity all
    // work on what was read.
    if (!RunGuarded([this] { m_session.reload(); }))
        return;
    // These saved texts are what DropProposal puts back on each table.
    for (DeskTableItem* table : std::as_const(m_tables))
        m_textBeforeProposal.insert(table->id(), table->guestText());
    {
        // The blocker keeps the preset from reaching the valueChanged handler; the single proposal
        // is made explicitly after it.
        const QSignalBlocker quiet(m_capacity);
        m_capacity->setValue(qMin(m_session.plan().capacity, kMaxCapacity));
    }
    proposeSeating(m_capacity->value());
    // When the proposal would move nobody, it is dropped again, restoring the texts, and the panel
    // never opens.
    if (m_session.isProposing() && m_session.proposalChangesNothing()) {
        DropProposal();
        ShowInfo(u"所有客人都已安排了座位"_s);
        return;
    }
    m_proposalPanel->show();
    placeButtons();
}

void TFormDesk::proposeSeating(int capacity)
{
    // The order matters: the session computes the proposal, the tables show it, and then the text
    // is set and the panel is sized to that text before the buttons are placed.
    m_session.propose(capacity);
    showProposal();
    m_proposalText->setText(m_session.proposalText());
    m_proposalPanel->adjustSize();
    placeButtons();
}

void TFormDesk::AcceptProposal()
{
    if (!m_session.isProposing())
        return;
    // If storing fails, the tables keep the proposal and the panel stays open, so the user can try
    // again or cancel.
    if (!RunGuarded([this] { m_session.acceptProposal(); }))
        return;
    for (DeskTableItem* table : std::as_const(m_tables))
        table->acceptProposal();
    // Cleared so that a later DropProposal does not put back the texts from before the accepted
    // proposal.
    m_textBeforeProposal.clear();
    m_proposalPanel->hide();
    RunGuarded([this] { refreshSeatCounts(); });
}

void TFormDesk::DropProposal()
{
    // Tables with no saved text keep what they show; every table loses its red proposed names.
    for (DeskTableItem* table : std::as_const(m_tables)) {
        const auto before = m_textBeforeProposal.constFind(table->id());
        if (before != m_textBeforeProposal.constEnd())
            table->setGuestText(*before);
        table->setProposedNames({});
    }
    // Read before dropProposal clears it. Calling this with no proposal running skips the
    // seat-count refresh.
    const bool wasProposing = m_session.isProposing();
    m_textBeforeProposal.clear();
    m_session.dropProposal();
    m_proposalPanel->hide();
    updateSceneRect();
    if (wasProposing)
        RunGuarded([this] { refreshSeatCounts(); });
}

// ---- the seating chart

QImage TFormDesk::CaptureChart()
{
    QRect area;
    // If the chart's extent cannot be read, a null image comes back, and PrintChart shows no
    // preview for it.
    if (!RunGuarded([&] { area = SeatingChartRect(m_session.database()); }))
        return {};
    // The guest names take the room the plan gives them, which may reach past the extent.
    for (DeskTableItem* table : std::as_const(m_tables)) {
        if (!table->names().isEmpty())
            area |= table->mapRectToScene(table->namesRect()).toAlignedRect();
    }
    // The hovered piece is remembered before its links are hidden, so the links and focus outline
    // stay out of the render and the hovered piece gets its links back afterwards.
    const qint64 hovered = m_hover;
    hideAllLinks();
    m_focus->hide();
    // The pixel size is tripled while the device pixel ratio lets the painter work in the area's
    // own units; e.g. an 800×600 area becomes a 2400×1800 image painted as 800×600.
    QImage chart(area.size() * kChartScale, QImage::Format_RGB32);
    chart.setDevicePixelRatio(kChartScale);
    chart.fill(Qt::white);
    {
        // The painter lives in its own scope so it has finished with the image before the image is
        // returned.
        QPainter painter(&chart);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        m_scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(area.size())), QRectF(area));
    }
    if (DeskPieceItem* current = piece(hovered))
        current->setLinksVisible(true);
    return chart;
}

void TFormDesk::PrintChart()
{
    // The help window, the close button and the auto-seat button are hidden while the chart is
    // captured and previewed; afterwards the help comes back only if it was showing.
    const bool helpShown = m_help->isVisible();
    m_help->hide();
    ButtonClose->hide();
    m_autoSeat->hide();
    const QImage chart = CaptureChart();
    if (!chart.isNull())
        ShowReportPreview(RenderSeatingChart(chart), this);
    if (helpShown)
        m_help->show();
    ButtonClose->show();
    m_autoSeat->show();
}
