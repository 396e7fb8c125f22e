// The seating plan without a mouse: the stage and the tables on the accessibility bus, named by
// what they show; Tab visits them, the arrow keys move them, and their links work from keys, from
// a menu and as actions of the bus.
#include "ScriptedDialogs.h"
#include "SeatingFixture.h"
#include "guests/DeskItems.h"
#include "guests/TFormDesk.h"
#include "guests/TFormDeskGuestSet.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QGraphicsView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The plan window on the fixture's database: shown, prepared, active, the plan focused.
struct KeyPlan
{
    // Shows, prepares and activates the window, and only then focuses the view, so the key clicks
    // that tests send to the view reach a focused view in an active window.
    explicit KeyPlan(SeatingFixture& f) : desk(f.db())
    {
        desk.resize(1300, 760);
        desk.show();
        desk.Prepare();
        desk.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk));
        desk.view()->setFocus(Qt::OtherFocusReason);
    }
    ~KeyPlan() { desk.hide(); }

    QGraphicsView* view() const { return desk.view(); }
    // Looked up anew on each call; its children are the stage and the tables, in the order
    // piecesAreNamedOnTheBus checks.
    QAccessibleInterface* canvas() const
    {
        return QAccessible::queryAccessibleInterface(desk.view()->viewport());
    }
    // DeskPieceItem is a QObject (focusedId casts to it), so each piece has its own interface on
    // the bus.
    static QAccessibleInterface* face(DeskPieceItem* piece)
    {
        return QAccessible::queryAccessibleInterface(piece);
    }
    // Moves the focus inside the scene only; keys reach the piece through the view, so the view
    // must hold the focus first, which is why tabVisitsEveryPieceThenLeaves refocuses the view
    // before calling this.
    void focus(qint64 id) { desk.piece(id)->setFocus(Qt::OtherFocusReason); }
    // The id of the piece the bus reports focused, or -1.
    qint64 focusedId() const
    {
        // Null once the focus has left the canvas, as after the last Tab; a focused child that is
        // not a piece also yields -1.
        QAccessibleInterface* focused = canvas()->focusChild();
        auto* piece = focused ? qobject_cast<DeskPieceItem*>(focused->object()) : nullptr;
        return piece ? piece->id() : -1;
    }
    QStringList childNames() const
    {
        QStringList names;
        for (int i = 0; i < canvas()->childCount(); ++i)
            names << canvas()->child(i)->text(QAccessible::Name);
        return names;
    }

    TFormDesk desk;
};

// What a link did, read back from the store and the plan.
using Effect = std::function<void(SeatingFixture&, KeyPlan&)>;

// One link followed, with the box it asks and what it leaves behind.
struct LinkCase
{
    // The piece whose link is followed: 0 for the stage, 2 for a table.
    int id;
    // The link's text, used as the row tag, as the bus action's name and as the menu entry to
    // pick.
    QString text;
    // Scripts the box the link asks; null when the link asks none, as for both stage links.
    std::function<void(ScriptedDialogs&)> answer;
    Effect check;
};

// Table 2 is renamed to 舅舅家; with no guest seated there, its bus name joins the new name with
// 还没有客人.
void Renamed(SeatingFixture& f, KeyPlan& plan)
{
    QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 2"_s).toString(), u"舅舅家"_s);
    QCOMPARE(KeyPlan::face(plan.desk.piece(2))->text(QAccessible::Name), u"舅舅家：还没有客人"_s);
}

// Both tests that use this start from the stage and six tables, seven pieces; one table removed
// leaves six on the canvas.
void Removed(SeatingFixture& f, KeyPlan& plan)
{
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM DESK WHERE ID = 2"_s), 0);
    QVERIFY(!plan.desk.tableItem(2));
    QCOMPARE(plan.canvas()->childCount(), 6);
}

// Builds the check for a stage link from the NAME value expected in row 0 and the bus name that
// value should read as.
Effect StageAt(const QString& stored, const QString& name)
{
    return [stored, name](SeatingFixture& f, KeyPlan& plan) {
        QCOMPARE(f.value(u"SELECT NAME FROM DESK WHERE ID = 0"_s).toString(), stored);
        QCOMPARE(KeyPlan::face(plan.desk.piece(0))->text(QAccessible::Name), name);
    };
}

// Built once on first use and shared by both link tests; their data rows hold only an index into
// it.
const QList<LinkCase>& LinkCases()
{
    // The link tests seed the stage with NAME 90: the vertical link stores 0, which
    // piecesAreNamedOnTheBus also reads as 竖着摆, and the clockwise link stores 135, which is 45
    // more than 90.
    static const QList<LinkCase> cases = {
        {2, u"给本桌取个名字"_s, [](ScriptedDialogs& d) { d.expectInput(u"舅舅家"_s); }, Renamed},
        {2, u"撤除本桌"_s, [](ScriptedDialogs& d) { d.expect(DialogService::Kind::Confirm, true); },
         Removed},
        {0, u"主席台竖着摆"_s, nullptr, StageAt(u"0"_s, u"主席台（竖着摆）"_s)},
        {0, u"顺时针旋转45度"_s, nullptr, StageAt(u"135"_s, u"主席台（斜着摆）"_s)},
    };
    return cases;
}

void AddLinkRows()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < LinkCases().size(); ++i)
        QTest::newRow(qPrintable(LinkCases().at(i).text)) << i;
}

// Answers the next modal window by closing it, and says which window and table it was for.
void CloseNextModal(QString* className, int* table)
{
    // Polls every 20 ms until a modal window is up, then closes it; the pointers must stay valid
    // until then, and tableKeys passes its own locals.
    QTimer::singleShot(20, [className, table] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return CloseNextModal(className, table);
        *className = QString::fromLatin1(modal->metaObject()->className());
        // Only the guest window reports a table; for any other class *table keeps whatever the
        // caller set.
        if (auto* guests = qobject_cast<TFormDeskGuestSet*>(modal))
            *table = guests->table();
        modal->close();
    });
}

} // namespace

// Each private slot is one test, and each _data slot supplies the rows for the slot of the same
// name.
class TestSeatingKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void piecesAreNamedOnTheBus();
    void tabVisitsEveryPieceThenLeaves();
    void arrowsMoveAndStore_data();
    void arrowsMoveAndStore();
    void linksAsActions_data() { AddLinkRows(); }
    void linksAsActions();
    void linksFromTheMenu_data();
    void linksFromTheMenu();
    void tableKeys_data();
    void tableKeys();
    void focusRingNeverPrints();
};

void TestSeatingKeyboard::piecesAreNamedOnTheBus()
{
    SeatingFixture f;
    // Four pieces: the stage stored as 0 reads 竖着摆, table 1 lists its two guests joined by 、,
    // table 2 has no name and reads 未命名的桌子, and guest 3 stays unseated for the proposal below.
    f.desk(0, u"0"_s, 620, 40);
    f.desk(1, u"父母桌"_s, 250, 180);
    f.desk(2, QString(), 510, 180);
    f.desk(3, u"同学桌"_s, 770, 180);
    f.guest(1, u"张伟"_s, 1);
    f.guest(2, u"李芳"_s, 1);
    f.guest(3, u"王敏"_s, 0);
    KeyPlan plan(f);

    QAccessibleInterface* canvas = plan.canvas();
    QVERIFY(canvas);
    QCOMPARE(canvas->role(), QAccessible::Canvas);
    QCOMPARE(canvas->text(QAccessible::Name), u"座位图"_s);
    // The canvas hangs in the window's tree: a child of the view.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(plan.view());
    bool underView = false;
    for (int i = 0; i < view->childCount(); ++i)
        underView = underView || view->child(i)->object() == plan.view()->viewport();
    QVERIFY(underView);

    QCOMPARE(plan.childNames(),
             (QStringList{u"主席台（竖着摆）"_s, u"父母桌：张伟、李芳"_s,
                          u"未命名的桌子：还没有客人"_s, u"同学桌：还没有客人"_s}));
    for (int i = 0; i < canvas->childCount(); ++i) {
        QAccessibleInterface* piece = canvas->child(i);
        QCOMPARE(piece->role(), QAccessible::Graphic);
        QVERIFY(piece->state().focusable);
        QVERIFY(piece->state().movable);
        QCOMPARE(piece->parent()->object(), canvas->object());
        QCOMPARE(canvas->indexOfChild(piece), i);
        // rect() is in screen coordinates, as childAt expects, so the centre of each piece must
        // hit that same piece.
        const QPoint centre = piece->rect().center();
        QCOMPARE(canvas->childAt(centre.x(), centre.y())->object(), piece->object());
    }

    // A proposal reads after the seated guests until it is taken.
    ScriptedDialogs dialogs;
    plan.desk.AutoSeatClick();
    QVERIFY(plan.desk.hasProposal());
    // filter matches substrings, so exactly one piece reads the proposal for the unseated guest
    // 王敏.
    QCOMPARE(plan.childNames().filter(u"；建议：王敏"_s).size(), 1);
    plan.desk.AcceptProposal();
    QCOMPARE(plan.childNames().filter(u"建议"_s).size(), 0);
    // Once the proposal is taken, 王敏 is seated and named exactly once, and no proposal is left.
    QCOMPARE(plan.childNames().filter(u"王敏"_s).size(), 1);
}

void TestSeatingKeyboard::tabVisitsEveryPieceThenLeaves()
{
    SeatingFixture f;
    // The fixture adds no tables, yet the plan has pieces 0 to 6, the stage and six tables; the
    // seven presses visit them in id order.
    KeyPlan plan(f);
    QList<qint64> visited;
    for (int press = 0; press < 7; ++press) {
        QTest::keyClick(plan.view(), Qt::Key_Tab);
        visited << plan.focusedId();
        // The focused piece says so on the bus and shows its links, as under the mouse.
        QVERIFY(KeyPlan::face(plan.desk.piece(visited.last()))->state().focused);
        // hover() reports the focused piece, the same state the mouse sets.
        QCOMPARE(plan.desk.hover(), visited.last());
    }
    QCOMPARE(visited, (QList<qint64>{0, 1, 2, 3, 4, 5, 6}));
    // Past the last table the focus goes on to the window's buttons.
    QTest::keyClick(plan.view(), Qt::Key_Tab);
    QVERIFY(!plan.view()->hasFocus());
    // -1, because the canvas has no focus child once the view has lost the focus.
    QCOMPARE(plan.focusedId(), -1);

    // The view gets the focus back first, then piece 3 does; Shift+Tab then steps to 2.
    plan.view()->setFocus(Qt::OtherFocusReason);
    plan.focus(3);
    QTest::keyClick(plan.view(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(plan.focusedId(), 2);
    // From the stage, the first piece, Backtab leaves the view backwards; it is sent with Shift,
    // as a keyboard produces it.
    plan.focus(0);
    QTest::keyClick(plan.view(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!plan.view()->hasFocus());
}

void TestSeatingKeyboard::arrowsMoveAndStore_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QPoint>("stored");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Table 1 starts at (30, 180), the stage at (416, 32).
    QTest::newRow("left") << 1 << Qt::Key_Left << none << 1 << QPoint(20, 180);
    QTest::newRow("right") << 1 << Qt::Key_Right << none << 2 << QPoint(50, 180);
    QTest::newRow("up") << 1 << Qt::Key_Up << none << 1 << QPoint(30, 170);
    QTest::newRow("down") << 1 << Qt::Key_Down << none << 3 << QPoint(30, 210);
    QTest::newRow("one pixel with Ctrl")
        << 1 << Qt::Key_Left << Qt::KeyboardModifiers(Qt::ControlModifier) << 3 << QPoint(27, 180);
    QTest::newRow("stage") << 0 << Qt::Key_Right << none << 1 << QPoint(426, 32);
    QTest::newRow("stage stops at the top") << 0 << Qt::Key_Up << none << 5 << QPoint(416, 0);
}

void TestSeatingKeyboard::arrowsMoveAndStore()
{
    QFETCH(int, id);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, presses);
    QFETCH(QPoint, stored);
    SeatingFixture f;
    KeyPlan plan(f);
    plan.focus(id);
    for (int press = 0; press < presses; ++press)
        QTest::keyClick(plan.view(), key, modifiers);
    // The item's position and the stored LEFT and TOP must agree after the last press, with no
    // separate save step.
    QCOMPARE(plan.desk.piece(id)->pos(), QPointF(stored));
    QCOMPARE(f.integer(u"SELECT [LEFT] FROM DESK WHERE ID = ?"_s, {id}), stored.x());
    QCOMPARE(f.integer(u"SELECT [TOP] FROM DESK WHERE ID = ?"_s, {id}), stored.y());
    // It keeps the focus and the plan shows no drag left over.
    QCOMPARE(plan.focusedId(), id);
    QVERIFY(!plan.desk.isFocusRectVisible());
}

void TestSeatingKeyboard::linksAsActions()
{
    QFETCH(int, index);
    const LinkCase& link = LinkCases().at(index);
    SeatingFixture f;
    // Six named tables, plus the stage stored as 90, the value that both stage cases count from.
    f.desk(0, u"90"_s, 416, 32);
    for (int id = 1; id <= 6; ++id)
        f.desk(id, u"桌"_s + QString::number(id), 100 * id, 200);
    KeyPlan plan(f);
    ScriptedDialogs dialogs;
    if (link.answer)
        link.answer(dialogs);
    QAccessibleActionInterface* actions =
        KeyPlan::face(plan.desk.piece(link.id))->actionInterface();
    QVERIFY(actions);
    // The bus lists setFocus first, then the piece's links in the order the piece holds them.
    QStringList expected{QAccessibleActionInterface::setFocusAction()};
    for (const DeskLinkItem* shown : plan.desk.piece(link.id)->links())
        expected << shown->text();
    QCOMPARE(actions->actionNames(), expected);
    actions->doAction(link.text);
    // The link follows once the bus's call has returned.
    QTRY_VERIFY(dialogs.allShown());
    // A stage link asks no box, so allShown holds at once; this pass of the event loop lets the
    // link, which follows only after the bus call has returned, run before check reads the
    // results.
    QCoreApplication::processEvents();
    link.check(f, plan);
}

void TestSeatingKeyboard::linksFromTheMenu_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("index");
    for (int i = 0; i < LinkCases().size(); ++i) {
        // Even rows open the menu with the Menu key and odd rows with Shift+F10, so across the
        // four cases each key serves one table link and one stage link.
        const bool menuKey = i % 2 == 0;
        QTest::addRow("%s by %s", qPrintable(LinkCases().at(i).text),
                      menuKey ? "menu key" : "Shift+F10")
            << (menuKey ? Qt::Key_Menu : Qt::Key_F10)
            << Qt::KeyboardModifiers(menuKey ? Qt::NoModifier : Qt::ShiftModifier) << i;
    }
}

void TestSeatingKeyboard::linksFromTheMenu()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, index);
    const LinkCase& link = LinkCases().at(index);
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    for (int id = 1; id <= 6; ++id)
        f.desk(id, u"桌"_s + QString::number(id), 100 * id, 200);
    KeyPlan plan(f);
    ScriptedDialogs dialogs;
    if (link.answer)
        link.answer(dialogs);
    plan.focus(link.id);
    QTest::keyClick(plan.view(), key, modifiers);
    QMenu* menu = plan.view()->findChild<QMenu*>(u"MenuPiece"_s);
    QVERIFY(menu);
    // The menu is found by its object name among the view's children, and it is awaited with QTRY
    // because it may show only once the key's events are handled.
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->text() == link.text)
            chosen = action;
    }
    QStringList expected;
    for (const DeskLinkItem* shown : plan.desk.piece(link.id)->links())
        expected << shown->text();
    // Unlike the bus actions, the menu has no setFocus entry: it holds only the links, in order.
    QCOMPARE(texts, expected);
    QVERIFY(chosen);
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
    // The box must already have been shown when the Return click comes back, with no retry, unlike
    // the bus action path.
    QVERIFY(dialogs.allShown());
    link.check(f, plan);
}

void TestSeatingKeyboard::tableKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("window");
    // Only Enter opens a window, named here by its class; F2 and Delete ask through
    // ScriptedDialogs instead.
    QTest::newRow("Enter sets the guests") << Qt::Key_Return << u"TFormDeskGuestSet"_s;
    QTest::newRow("F2 names the table") << Qt::Key_F2 << QString();
    QTest::newRow("Delete removes the table") << Qt::Key_Delete << QString();
}

void TestSeatingKeyboard::tableKeys()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, window);
    SeatingFixture f;
    // Guest 1 is unseated, so table 2 of the default plan stays empty, as Renamed expects.
    f.guest(1, u"张伟"_s, 0);
    KeyPlan plan(f);
    ScriptedDialogs dialogs;
    if (key == Qt::Key_F2)
        dialogs.expectInput(u"舅舅家"_s);
    if (key == Qt::Key_Delete)
        dialogs.expect(DialogService::Kind::Confirm, true);
    QString opened;
    int table = -1;
    if (!window.isEmpty())
        CloseNextModal(&opened, &table);
    plan.focus(2);
    QTest::keyClick(plan.view(), key);
    QVERIFY(dialogs.allShown());
    if (key == Qt::Key_F2)
        Renamed(f, plan);
    if (key == Qt::Key_Delete)
        Removed(f, plan);
    if (!window.isEmpty()) {
        QCOMPARE(opened, window);
        QCOMPARE(table, 2);
    }
    // The stage has no such keys: they leave it as it is.
    plan.focus(0);
    QTest::keyClick(plan.view(), Qt::Key_Delete);
    QVERIFY(plan.desk.stageItem());
}

// The dashed ring around the focused piece: on the screen, never on the printed chart.
void TestSeatingKeyboard::focusRingNeverPrints()
{
    SeatingFixture f;
    KeyPlan plan(f);
    // Table 1's picture starts at (30, 180); the ring runs just left of it.
    const auto ringPixels = [&plan] {
        // Samples 80 viewport pixels, at scene x 28 for y from 190 to 269, and counts those whose
        // blue exceeds their red by more than 40; the unfocused plan must give none.
        const QImage shown = plan.view()->viewport()->grab().toImage();
        int count = 0;
        for (int y = 190; y < 270; ++y) {
            const QColor colour = shown.pixelColor(plan.view()->mapFromScene(QPointF(28, y)));
            count += colour.blue() > colour.red() + 40 ? 1 : 0;
        }
        return count;
    };
    // Captured before any piece is focused; the chart must come out identical once table 1 shows
    // its ring.
    const QImage unfocused = plan.desk.CaptureChart();
    QCOMPARE(ringPixels(), 0);
    plan.focus(1);
    QVERIFY(ringPixels() > 0);
    QCOMPARE(plan.desk.CaptureChart(), unfocused);
}

QTEST_MAIN(TestSeatingKeyboard)
#include "tst_seatingkeyboard.moc"
