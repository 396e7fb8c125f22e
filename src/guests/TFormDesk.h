#pragma once

#include "guests/PlanSession.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class DeskPieceItem;
class DeskStageItem;
class DeskTableItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class TFormDeskGuestSet;
class TFormDeskHelp;

// Windows of the guest list that the seating windows open (each modal, owned by its opener).
struct DeskHooks
{
    std::function<void(QWidget* parent)> openGuests;     // "客人管理"
    std::function<void(QWidget* parent)> openNamePlates; // "选择打印哪些客人的名牌"
};

// "座席安排": the banquet plan. Tables and the stage lie on a canvas where they are dragged,
// named, removed and turned; each table shows the guests seated at it. Opened maximised with its
// help window beside it while the main window waits hidden. The plan, its proposal and the seats
// taken live in a PlanSession; the window shows them.
class TFormDesk : public QWidget
{
    Q_OBJECT

public:
    explicit TFormDesk(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFormDesk() override;

    QSqlDatabase database() const { return m_session.database(); }
    void setHooks(DeskHooks hooks) { m_hooks = std::move(hooks); }
    const DeskHooks& hooks() const { return m_hooks; }

    // The seating action of the main window: shows the help window, prepares and shows the plan
    // maximised, and hides mainWindow until the plan closes.
    void Open(QWidget* mainWindow);
    // Builds the plan from DESK and GUEST (six default tables on an empty plan).
    void Prepare();

    qint64 AddTable(const QString& name, int left, int top);
    void ShowTable(const QString& name, qint64 id, int top, int left);
    void RemoveTable(qint64 id);
    void SaveTablePosition(qint64 id, int left, int top);
    void SetTableGuestText(qint64 id, const QString& text);
    void FreeTableControls(qint64 id);

    // "添加桌子" and "一次添加多张桌子" (also the help window's links), at the mouse position.
    void AddTableClick();
    void AddTablesClick();
    // The same at a given screen point.
    void AddTableAt(const QPoint& screenPoint);
    void AddThreeTablesAt(const QPoint& screenPoint);
    // The stage's links: crosswise, upright, one step clockwise.
    void StageCrosswiseClick();
    void StageUprightClick();
    void StageRotateClick();
    // The links of table id: its guests, its name, its removal.
    void SetUrlClick(qint64 id);
    void NameUrlClick(qint64 id);
    void DelUrlClick(qint64 id);
    // "设置本桌人数": the table's own size (empty text returns it to the plan's capacity).
    void SizeUrlClick(qint64 id);
    // "关闭".
    void ButtonCloseClick();

    // "自动安排座位": proposes a better plan (see ImproveSeating) and shows it: guests who come
    // to a table in red, with the score and the rules it cannot keep; "确定" writes it.
    void AutoSeatClick();
    void AcceptProposal();
    void DropProposal();
    bool hasProposal() const;

    const ImprovedSeating& proposal() const { return m_session.proposal(); }

    // "检查座位安排": the plan check, shown and printable.
    QList<PlanFinding> CheckPlanNow();
    void PrintPlanCheck();

    // The seating chart: the plan's rectangle drawn without links, at print resolution.
    QImage CaptureChart();
    void PrintChart();

    // What the plan shows, for its help window and tests.
    QGraphicsView* view() const { return m_view; }
    DeskTableItem* tableItem(qint64 id) const { return m_tables.value(id); }
    QList<qint64> tableIds() const { return m_tables.keys(); }
    DeskStageItem* stageItem() const { return m_stage; }
    DeskPieceItem* piece(qint64 id) const;
    qint64 hover() const { return m_hover; }
    QRectF focusRect() const;
    bool isFocusRectVisible() const;
    TFormDeskHelp* helpWindow() const { return m_help; }
    TFormDeskGuestSet* guestDialog();
    QMenu* contextMenu() const { return m_menu; }

signals:
    // The plan closed (the main window comes back).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildProposalPanel();
    void connectPiece(DeskPieceItem* piece);
    void clearPlan();
    void showStage(const StageRow& stage);
    void setHover(qint64 id);
    void hideAllLinks();
    void startDrag(qint64 id, const QPointF& scenePoint);
    void moveDrag(const QPointF& scenePoint);
    void finishDrag(const QPointF& scenePoint);
    void setStageAngle(int angle);
    void updateSceneRect();
    void layOutGuestNames();
    void showContextMenu(const QPoint& viewPoint);
    QPoint newTablePosition(const QPoint& screenPoint) const;
    void proposeSeating(int capacity);
    void showProposal();
    // Seats taken, sizes and locks of every table: the proposal's while one is open, else the
    // plan read again from the store.
    void refreshSeatCounts();
    void placeButtons();

    PlanSession m_session;
    DeskHooks m_hooks;
    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    QMap<qint64, DeskTableItem*> m_tables;
    DeskStageItem* m_stage = nullptr;
    QGraphicsRectItem* m_focus = nullptr;
    QMenu* m_menu = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* m_autoSeat = nullptr;
    QWidget* m_proposalPanel = nullptr;
    QLabel* m_proposalText = nullptr;
    QSpinBox* m_capacity = nullptr;
    TFormDeskHelp* m_help = nullptr;
    TFormDeskGuestSet* m_guestDialog = nullptr;
    QPointer<QWidget> m_mainWindow;

    qint64 m_hover = -1;
    bool m_dragging = false;
    qint64 m_dragId = -1;
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    qreal m_topZ = 1;
    QHash<qint64, QString> m_textBeforeProposal;
};
