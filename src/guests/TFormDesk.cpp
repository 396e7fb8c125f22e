/*
 * Shows the banquet plan as a graphics scene: one item per table, kept in m_tables by store id,
 * plus a single stage item that piece() answers for id 0, a dashed focus rectangle, a context
 * menu, two buttons and a proposal panel that floats over the view until a proposal is shown. Open
 * remembers and hides the main window, shows the help window and calls Prepare, which rebuilds
 * every item from the PlanSession's store; closeEvent frees the tables and brings the main window
 * back. Pieces report hover and drags through the signals wired in connectPiece. setHover keeps
 * the links of at most one piece visible and lifts that piece above the rest through m_topZ. An
 * edit writes the store first and then changes the drawn item, mostly inside RunGuarded, and any
 * edit that changes tables or their guests drops an open proposal first.
 */
#include "guests/TFormDesk.h"

#include "guests/DeskItems.h"
#include "guests/DeskKeyboard.h"
#include "guests/TFormDeskGuestSet.h"
#include "guests/TFormDeskHelp.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/Skin.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Where a table added from a menu lands: its picture's corner this far up and left of the mouse
// (measured from the window's outer corner), so the new table sits under the pointer.
constexpr QPoint kNewTableOffset(79, 97);
// Where the close button sits in the window; placeButtons pulls it up on a short window and pushes
// it right when the help window covers it.
constexpr QPoint kCloseButtonPos(24, 576);
} // namespace

// The help window is made last, after buildWindow; placeButtons checks m_help for null, so a
// layout pass before then just skips the help-window shift.
TFormDesk::TFormDesk(QSqlDatabase db, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(std::move(db))
{
    setObjectName(u"FormDesk"_s);
    setWindowTitle(u"座席安排"_s);
    setAccessibleName(u"座席安排"_s);
    buildWindow();
    m_help = new TFormDeskHelp(*this);
}

TFormDesk::~TFormDesk() = default;

void TFormDesk::buildWindow()
{
    // Without an index the scene finds items by a linear search, which suits pieces that move on
    // every drag step.
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(Qt::white);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(u"DeskCanvas"_s);
    m_view->setAccessibleName(u"座位图"_s);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    m_view->setMouseTracking(true);
    m_view->setBackgroundBrush(Qt::white);
    Skin::KeepOwnColours(m_view);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TFormDesk::showContextMenu);
    new DeskKeyboard(m_view, this);

    // Starts empty and hidden; a z of 1e9 keeps it over every piece, and taking no mouse buttons
    // means it never takes a press or hover from the piece beneath it.
    m_focus = m_scene->addRect(QRectF(), QPen(Qt::black, 1, Qt::DashLine));
    m_focus->setZValue(1e9);
    m_focus->setAcceptedMouseButtons(Qt::NoButton);
    m_focus->setVisible(false);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"MenuPlan"_s);
    // Each action reads the cursor when it is chosen, so the new table lands where the mouse is
    // when the menu item is clicked, not where the menu was opened.
    QAction* addOne = m_menu->addAction(u"添加桌子"_s, this, [this] { AddTableClick(); });
    addOne->setObjectName(u"ActionAddTable"_s);
    QAction* addThree =
        m_menu->addAction(u"一次添加多张桌子"_s, this, [this] { AddTablesClick(); });
    addThree->setObjectName(u"ActionAddTables"_s);
    m_menu->addSeparator();
    QAction* autoSeat = m_menu->addAction(u"自动安排座位"_s, this, [this] { AutoSeatClick(); });
    autoSeat->setObjectName(u"ActionAutoSeat"_s);

    ButtonClose = new QPushButton(u"关闭"_s, this);
    ButtonClose->setObjectName(u"ButtonClose"_s);
    ButtonClose->setAccessibleName(u"关闭"_s);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormDesk::ButtonCloseClick);
    m_autoSeat = new QPushButton(u"自动安排座位"_s, this);
    m_autoSeat->setObjectName(u"ButtonAutoSeat"_s);
    m_autoSeat->setAccessibleName(u"自动安排座位"_s);
    connect(m_autoSeat, &QPushButton::clicked, this, &TFormDesk::AutoSeatClick);

    // Stays hidden until a proposal is shown; placeButtons still sizes and places it.
    m_proposalPanel = buildProposalPanel();
    m_proposalPanel->hide();
    resize(1024, 700);
}

void TFormDesk::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view fills the whole window; the buttons and proposal panel are children laid over it,
    // which is why placeButtons raises them.
    m_view->setGeometry(rect());
    placeButtons();
    updateSceneRect();
}

void TFormDesk::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A skin or font change gives the buttons new sizes once every child has been restyled.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, &TFormDesk::placeButtons);
}

void TFormDesk::placeButtons()
{
    // The close button gets its natural size, but never less than 80 pixels wide.
    ButtonClose->adjustSize();
    ButtonClose->resize(qMax(80, ButtonClose->width()), ButtonClose->height());
    // On a short screen the button stays inside the window.
    const int top = qMin(kCloseButtonPos.y(), height() - ButtonClose->height() - 12);
    // Right of the help window when it stands over the button's place.
    int left = kCloseButtonPos.x();
    // The help window is a separate top-level window, so both rectangles are compared in global
    // coordinates; on overlap the button moves 14 pixels past the help window's right edge, mapped
    // back into this window.
    if (m_help && m_help->isVisible()) {
        const QRect help = m_help->frameGeometry();
        const QRect button(mapToGlobal(QPoint(left, top)), ButtonClose->size());
        if (help.intersects(button))
            left = mapFromGlobal(help.topRight()).x() + 14;
    }
    // qMax stops a window shorter than the button from pushing it above the top edge; for a
    // 500-pixel window and a 30-pixel button the top is min(576, 458) = 458.
    ButtonClose->move(left, qMax(0, top));
    m_autoSeat->adjustSize();
    m_autoSeat->move(ButtonClose->geometry().right() + 10, ButtonClose->y());
    // The proposal stands in the bottom right corner, away from the stage and the first rows of
    // tables, which a plan fills from the top.
    m_proposalPanel->adjustSize();
    // Pinned 16 pixels from the right and bottom; when the panel is taller than the window its top
    // stays 12 pixels down instead of going off the top.
    m_proposalPanel->move(width() - m_proposalPanel->width() - 16,
                          qMax(12, height() - m_proposalPanel->height() - 16));
    ButtonClose->raise();
    m_autoSeat->raise();
    m_proposalPanel->raise();
}

TFormDeskGuestSet* TFormDesk::guestDialog()
{
    // Made on first use and reused afterwards, parented to this window.
    if (!m_guestDialog)
        m_guestDialog = new TFormDeskGuestSet(m_session.database(), this);
    return m_guestDialog;
}

void TFormDesk::Open(QWidget* mainWindow)
{
    // A QPointer, so if the main window is destroyed while the plan is open, closeEvent finds it
    // null and does not try to show it.
    m_mainWindow = mainWindow;
    m_help->show();
    Prepare();
    // Without a window manager to maximise it, the plan still covers the screen.
    if (QScreen* screen = mainWindow ? mainWindow->screen() : this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
    // Raised again after the plan is activated, so the help window stays above the plan.
    m_help->raise();
    // Run again now that the help window is visible, so the close button can step out from under
    // it.
    placeButtons();
    if (mainWindow)
        mainWindow->hide();
}

void TFormDesk::Prepare()
{
    // Hover and drag state refer to items that clearPlan is about to delete, so they are reset
    // first.
    m_hover = -1;
    m_dragging = false;
    m_focus->hide();
    clearPlan();
    RunGuarded([this] {
        // An empty store gets the default tables through AddTable, which writes each one;
        // otherwise ShowTable only draws rows that are already stored (note it takes top before
        // left).
        if (m_session.store().isEmpty()) {
            for (const DeskRow& row : DefaultTables())
                AddTable(row.name, row.left, row.top);
        } else {
            for (const DeskRow& row : m_session.store().tables())
                ShowTable(row.name, row.id, row.top, row.left);
        }
        // Shown as the seating lists print them: a guest whose table is gone has nowhere to
        // show and prints unseated.
        const QHash<qint64, QStringList> seated = m_session.store().seatedNames();
        for (auto it = seated.cbegin(); it != seated.cend(); ++it) {
            if (DeskTableItem* table = m_tables.value(it.key())) {
                for (const QString& name : it.value())
                    table->addGuestName(name);
            }
        }
        hideAllLinks();
        showStage(m_session.store().ensureStage());
        refreshSeatCounts();
    });
    // Runs even when the guarded block failed, so the scene rectangle matches whatever did get
    // drawn.
    updateSceneRect();
    m_view->viewport()->update();
}

void TFormDesk::clearPlan()
{
    // Any open proposal goes first, while the tables are still in m_tables.
    DropProposal();
    // The keys are copied because FreeTableControls takes entries out of m_tables during the loop.
    const QList<qint64> ids = m_tables.keys();
    for (qint64 id : ids)
        FreeTableControls(id);
    // The focus leaves while the stage is whole: those who follow it still see a stage.
    if (m_stage)
        m_stage->clearFocus();
    delete m_stage;
    m_stage = nullptr;
}

void TFormDesk::showStage(const StageRow& stage)
{
    // A fresh stage item each time; clearPlan has deleted the previous one.
    m_stage = new DeskStageItem;
    m_stage->setObjectName(u"ImageStage"_s);
    m_scene->addItem(m_stage);
    connectPiece(m_stage);
    // The stage's links are found by object name, so these names must match the ones DeskStageItem
    // gives them.
    connect(m_stage->link(u"LinkStageCrosswise"_s), &DeskLinkItem::clicked, this,
            &TFormDesk::StageCrosswiseClick);
    connect(m_stage->link(u"LinkStageUpright"_s), &DeskLinkItem::clicked, this,
            &TFormDesk::StageUprightClick);
    connect(m_stage->link(u"LinkStageRotate"_s), &DeskLinkItem::clicked, this,
            &TFormDesk::StageRotateClick);
    m_stage->setPos(DrawnPosition(stage.left, stage.top));
    m_stage->setAngle(stage.angle);
    m_stage->setZValue(m_topZ);
}

void TFormDesk::connectPiece(DeskPieceItem* piece)
{
    connect(piece, &DeskPieceItem::hoverEntered, this, &TFormDesk::setHover);
    // Hover is cleared only if this piece still holds it and no drag is running, so a drag that
    // outruns the pointer keeps its piece's links.
    connect(piece, &DeskPieceItem::hoverLeft, this, [this](qint64 id) {
        if (m_hover == id && !m_dragging)
            setHover(-1);
    });
    connect(piece, &DeskPieceItem::dragStarted, this, &TFormDesk::startDrag);
    connect(piece, &DeskPieceItem::dragMoved, this, &TFormDesk::moveDrag);
    connect(piece, &DeskPieceItem::dragFinished, this, &TFormDesk::finishDrag);
}

qint64 TFormDesk::AddTable(const QString& name, int left, int top)
{
    // The store assigns the id; the drawn item is made only after the row exists.
    const qint64 id = m_session.store().addTable(name, left, top);
    ShowTable(name, id, top, left);
    updateSceneRect();
    return id;
}

void TFormDesk::ShowTable(const QString& name, qint64 id, int top, int left)
{
    // Freeing first means showing an id that is already drawn replaces its item instead of leaving
    // two.
    FreeTableControls(id);
    auto* table = new DeskTableItem(id, name);
    table->setObjectName(u"Label"_s + QString::number(id));
    m_scene->addItem(table);
    table->setPos(DrawnPosition(left, top));
    table->setZValue(m_topZ);
    table->setLinksVisible(false);
    connectPiece(table);
    // The lambdas capture id by value, so each link stays bound to its own table.
    connect(table->link(u"SetUrl"_s + QString::number(id)), &DeskLinkItem::clicked, this,
            [this, id] { SetUrlClick(id); });
    connect(table->link(u"NameUrl"_s + QString::number(id)), &DeskLinkItem::clicked, this,
            [this, id] { NameUrlClick(id); });
    connect(table->link(u"DelUrl"_s + QString::number(id)), &DeskLinkItem::clicked, this,
            [this, id] { DelUrlClick(id); });
    connect(table->link(u"SizeUrl"_s + QString::number(id)), &DeskLinkItem::clicked, this,
            [this, id] { SizeUrlClick(id); });
    m_tables.insert(id, table);
}

void TFormDesk::RemoveTable(qint64 id)
{
    // The drawn item is freed only when the store reports the row removed; the scene rectangle is
    // updated either way.
    if (m_session.store().removeTable(id))
        FreeTableControls(id);
    updateSceneRect();
}

void TFormDesk::SaveTablePosition(qint64 id, int left, int top)
{
    m_session.store().saveTablePosition(id, left, top);
}

void TFormDesk::SetTableGuestText(qint64 id, const QString& text)
{
    // An id with no drawn table changes nothing but the scene rectangle.
    if (DeskTableItem* table = m_tables.value(id))
        table->setGuestText(text);
    updateSceneRect();
}

void TFormDesk::FreeTableControls(qint64 id)
{
    DeskTableItem* table = m_tables.take(id);
    if (!table)
        return;
    // Hover and drag are cleared when they point at this table, so later hover and drag handling
    // never reaches a freed item.
    if (m_hover == id)
        m_hover = -1;
    if (m_dragging && m_dragId == id) {
        m_dragging = false;
        m_focus->hide();
    }
    // Taken out of the scene at once but deleted later, so a signal from one of its own links that
    // led here, such as "DelUrl", returns into a live object.
    table->deleteLater();
    m_scene->removeItem(table);
}

DeskPieceItem* TFormDesk::piece(qint64 id) const
{
    // Id 0 is the stage; -1 or an unknown id gives null, which setHover treats as "nothing".
    if (id == 0)
        return m_stage;
    return m_tables.value(id);
}

void TFormDesk::setHover(qint64 id)
{
    if (id != m_hover) {
        if (DeskPieceItem* previous = piece(m_hover))
            previous->setLinksVisible(false);
        // Each hover raises the piece one step, e.g. with m_topZ at 5 the piece gets z 6 and the
        // next hovered piece gets 7.
        if (DeskPieceItem* current = piece(id)) {
            current->setLinksVisible(true);
            // The piece under the mouse comes to the front with its name and links.
            current->setZValue(++m_topZ);
        }
    }
    m_hover = id;
}

void TFormDesk::hideAllLinks()
{
    for (DeskTableItem* table : std::as_const(m_tables))
        table->setLinksVisible(false);
    if (m_stage)
        m_stage->setLinksVisible(false);
}

// ---- adding, naming, removing

QPoint TFormDesk::newTablePosition(const QPoint& screenPoint) const
{
    // The plan scrolls when it is larger than the window; positions are plan positions.
    const QPoint scrolled = m_view->mapToScene(QPoint(0, 0)).toPoint();
    // Worked through: cursor (500, 400), frame corner (0, 0), view scrolled down 50 gives (500 −
    // 79, 400 − 97 + 50) = (421, 353).
    return screenPoint - frameGeometry().topLeft() - kNewTableOffset + scrolled;
}

void TFormDesk::AddTableClick()
{
    AddTableAt(QCursor::pos());
}

void TFormDesk::AddTablesClick()
{
    AddThreeTablesAt(QCursor::pos());
}

void TFormDesk::AddTableAt(const QPoint& screenPoint)
{
    const QPoint at = newTablePosition(screenPoint);
    // The name is asked before the proposal is dropped, so cancelling, or giving only blanks,
    // leaves both the plan and the proposal as they were.
    const QString answer = AskText(u"新加桌子"_s, u"请给此桌命名"_s, QString());
    if (answer.trimmed().isEmpty())
        return;
    DropProposal();
    RunGuarded([&] {
        AddTable(answer, at.x(), at.y());
        refreshSeatCounts();
    });
}

void TFormDesk::AddThreeTablesAt(const QPoint& screenPoint)
{
    const QPoint at = newTablePosition(screenPoint);
    DropProposal();
    RunGuarded([&] {
        // Three tables each written by its own AddTable, stepped 100 plan units right and down
        // from the first.
        AddTable(u"桌子一"_s, at.x(), at.y());
        AddTable(u"桌子二"_s, at.x() + 100, at.y() + 100);
        AddTable(u"桌子三"_s, at.x() + 200, at.y() + 200);
        refreshSeatCounts();
    });
}

void TFormDesk::NameUrlClick(qint64 id)
{
    RunGuarded([&] {
        // The current name comes from the store as the default answer; a table no longer in the
        // store is left alone.
        const std::optional<DeskRow> row = m_session.store().table(id);
        if (!row)
            return;
        const QString answer = AskText(u"修改桌子命名"_s, u"请给此桌命名"_s, row->name);
        if (answer.trimmed().isEmpty())
            return;
        // The drawn name changes only when the store reports the rename; the answer is stored as
        // typed, untrimmed.
        if (m_session.store().renameTable(id, answer)) {
            if (DeskTableItem* table = m_tables.value(id))
                table->setName(answer);
        }
    });
}

void TFormDesk::DelUrlClick(qint64 id)
{
    // Asked first, so saying No keeps an open proposal.
    if (!AskYesNo(u"Velamo"_s, u"是否真的要删除?"_s))
        return;
    DropProposal();
    RunGuarded([&] { RemoveTable(id); });
}

void TFormDesk::SetUrlClick(qint64 id)
{
    // The proposal is dropped even if the dialog is later cancelled; if SetTable fails the dialog
    // is never shown.
    DropProposal();
    TFormDeskGuestSet* dialog = guestDialog();
    if (!RunGuarded([&] { dialog->SetTable(id); }))
        return;
    if (dialog->exec() == QDialog::Accepted) {
        // The table's text and the seat counts change only on "确定".
        SetTableGuestText(id, dialog->guestText());
        RunGuarded([this] { refreshSeatCounts(); });
    }
}

// ---- the stage

void TFormDesk::setStageAngle(int angle)
{
    // Without a stage there is nothing to turn or save.
    if (!m_stage)
        return;
    RunGuarded([&] {
        // The store is written first, so when saving fails the drawn stage keeps its old angle.
        m_session.store().saveStageAngle(angle);
        m_stage->setAngle(angle);
    });
}

void TFormDesk::StageCrosswiseClick()
{
    setStageAngle(90);
}

void TFormDesk::StageUprightClick()
{
    setStageAngle(0);
}

void TFormDesk::StageRotateClick()
{
    if (m_stage)
        setStageAngle(NextStageAngle(m_stage->angle()));
}

// ---- closing

void TFormDesk::ButtonCloseClick()
{
    // close() leads to closeEvent, which does the clean-up.
    close();
}

void TFormDesk::closeEvent(QCloseEvent* event)
{
    // The tables are freed but the stage item and the window itself stay; the next Open rebuilds
    // everything through Prepare.
    DropProposal();
    const QList<qint64> ids = m_tables.keys();
    for (qint64 id : ids)
        FreeTableControls(id);
    m_help->close();
    if (m_mainWindow)
        m_mainWindow->show();
    event->accept();
    emit closed();
}
