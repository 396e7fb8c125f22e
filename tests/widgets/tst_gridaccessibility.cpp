/*
 * Checks the accessible table that InstallGridAccessibility gives table views. Hidden columns are
 * left out and the rest are numbered in visual order. The children are the header row, where
 * shown, followed by the cells row by row. Focus events are renumbered to the model cell they
 * mean, and checkable cells report and toggle their check state. Grid builds a four-column,
 * two-row model with column 1 hidden, the helpers read it through QAccessibleTableInterface, and
 * RecordFocus sits behind the grids' handler to keep the names of the cells it is told about.
 */
#include "../tasks/TaskFixture.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskModel.h"
#include "widgets/GridAccessibility.h"

#include <QAccessible>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface* Accessible(QTableView& view)
{
    return QAccessible::queryAccessibleInterface(&view);
}

QAccessibleTableInterface* Table(QTableView& view)
{
    QAccessibleInterface* grid = Accessible(view);
    // Null when Qt has no accessible interface for the view, or when it has one that is not a
    // table.
    return grid ? grid->tableInterface() : nullptr;
}

// The names of the column headers in accessible column order.
QStringList HeaderNames(QTableView& view)
{
    QStringList names;
    QAccessibleTableInterface* table = Table(view);
    // Each column's header is read from its row-0 cell, so the view needs at least one row; a
    // column whose cell names no header gives an empty string.
    for (int column = 0; column < table->columnCount(); ++column) {
        const QList<QAccessibleInterface*> headers =
            table->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
        names.append(headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name));
    }
    return names;
}

// Four columns 甲乙丙丁, two rows; cell text is row and column, e.g. "0丙".
struct Grid
{
    Grid()
    {
        const QStringList headers{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s};
        model.setHorizontalHeaderLabels(headers);
        for (int row = 0; row < 2; ++row) {
            QList<QStandardItem*> items;
            for (const QString& header : headers)
                items.append(new QStandardItem(QString::number(row) + header));
            model.appendRow(items);
        }
        view.setModel(&model);
        // With 乙 hidden, the accessible table is expected to show three columns, 甲 丙 丁, numbered 0
        // to 2.
        view.setColumnHidden(1, true);
        view.resize(400, 200);
        view.show();
    }
    QStandardItemModel model;
    QTableView view;
};

// Names of the cells the accessibility clients are told got the focus.
QStringList g_focusedNames;

void RecordFocus(QAccessibleEvent* event)
{
    // Only focus events are recorded; a focus event that carries no interface is recorded as an
    // empty name.
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface* focused = event->accessibleInterface();
    g_focusedNames.append(focused ? focused->text(QAccessible::Name) : QString());
}

} // namespace

class TestGridAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Order matters: RecordFocus goes in first, so InstallGridAccessibility's handler sits in
    // front of it. Installing null then hands back the grid handler, which is kept in
    // m_gridHandler and put straight back.
    void initTestCase()
    {
        // The recorder stands in for the platform bridge, behind the grids' renumbering.
        QAccessible::installUpdateHandler(&RecordFocus);
        InstallGridAccessibility();
        m_gridHandler = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(m_gridHandler);
    }
    void hiddenColumnIsNotExposed();
    void childrenAreConsistent();
    void columnChangesAreFollowed_data();
    void columnChangesAreFollowed();
    void compactTaskGridShowsItsColumns();
    void focusEventNamesTheCurrentCell_data();
    void focusEventNamesTheCurrentCell();
    void checkBoxCellsTellTheirState();

private:
    // Null until initTestCase has run; the focus test checks it before calling it.
    QAccessible::UpdateHandler m_gridHandler = nullptr;
};

void TestGridAccessibility::hiddenColumnIsNotExposed()
{
    Grid grid;
    QAccessibleInterface* accessible = Accessible(grid.view);
    QCOMPARE(accessible->role(), QAccessible::Table);
    QAccessibleTableInterface* table = accessible->tableInterface();
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(HeaderNames(grid.view), QStringList({u"甲"_s, u"丙"_s, u"丁"_s}));
    QCOMPARE(table->columnDescription(1), u"丙"_s);
    QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), u"0丙"_s);
    QCOMPARE(table->cellAt(1, 2)->text(QAccessible::Name), u"1丁"_s);
    // Column index 3 is past the three exposed columns, so no cell comes back.
    QVERIFY(!table->cellAt(0, 3));
    // Header row and two rows of three cells.
    QCOMPARE(accessible->childCount(), 9);
}

void TestGridAccessibility::childrenAreConsistent()
{
    Grid grid;
    QAccessibleInterface* accessible = Accessible(grid.view);
    for (int index = 0; index < accessible->childCount(); ++index) {
        QAccessibleInterface* child = accessible->child(index);
        QVERIFY(child);
        QCOMPARE(child->parent(), accessible);
        QCOMPARE(accessible->indexOfChild(child), index);
        const QPoint centre = child->rect().center();
        // Hit testing at the centre of each child's rectangle must give that same child back, so
        // geometry and numbering agree.
        QCOMPARE(accessible->childAt(centre.x(), centre.y()), child);
    }
    // Children 0 to 2 are the header cells. Row 0 starts at 3, and its exposed column index 2 is
    // 丁.
    QAccessibleInterface* cell = accessible->child(3 + 2); // row 0, column 丁
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), u"0丁"_s);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 2);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), 0);
    QCOMPARE(accessible->child(0)->role(), QAccessible::ColumnHeader);
    // An index equal to childCount is one past the end and yields null.
    QVERIFY(!accessible->child(accessible->childCount()));
}

void TestGridAccessibility::columnChangesAreFollowed_data()
{
    QTest::addColumn<int>("hide");
    QTest::addColumn<int>("show");
    QTest::addColumn<int>("moveFrom");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("firstCell");

    // -1 leaves that change out. Moving section 3 to visual position 0 puts 丁 first while 乙 stays
    // hidden, so three headers remain.
    QTest::newRow("another column hidden")
        << 3 << -1 << -1 << -1 << QStringList{u"甲"_s, u"丙"_s} << u"0甲"_s;
    QTest::newRow("hidden column shown again")
        << -1 << 1 << -1 << -1 << QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s} << u"0甲"_s;
    QTest::newRow("last column moved first")
        << -1 << -1 << 3 << 0 << QStringList{u"丁"_s, u"甲"_s, u"丙"_s} << u"0丁"_s;
    QTest::newRow("first column hidden")
        << 0 << -1 << -1 << -1 << QStringList{u"丙"_s, u"丁"_s} << u"0丙"_s;
}

void TestGridAccessibility::columnChangesAreFollowed()
{
    QFETCH(int, hide);
    QFETCH(int, show);
    QFETCH(int, moveFrom);
    QFETCH(int, moveTo);
    QFETCH(QStringList, headers);
    QFETCH(QString, firstCell);

    Grid grid;
    QCOMPARE(Table(grid.view)->columnCount(), 3);
    if (hide >= 0)
        grid.view.setColumnHidden(hide, true);
    if (show >= 0)
        grid.view.setColumnHidden(show, false);
    if (moveFrom >= 0)
        grid.view.horizontalHeader()->moveSection(moveFrom, moveTo);

    QCOMPARE(Table(grid.view)->columnCount(), headers.size());
    // One header row and two data rows, each as wide as the exposed columns.
    QCOMPARE(Accessible(grid.view)->childCount(), 3 * headers.size());
    QCOMPARE(HeaderNames(grid.view), headers);
    QCOMPARE(Table(grid.view)->cellAt(0, 0)->text(QAccessible::Name), firstCell);
}

void TestGridAccessibility::compactTaskGridShowsItsColumns()
{
    TaskFixture f;
    f.addTask({1, u"预订酒店"_s, 30, 301, u"0"_s, u"5000"_s});
    TaskModel model(f.db());
    model.reload();
    TaskGrid grid(&model);
    grid.resize(600, 400);
    grid.show();

    // At 600 by 400 the grid is compact and exposes only three columns: Name, Fact and Done.
    QVERIFY(grid.isCompact());
    QAccessibleTableInterface* table = Table(grid);
    const auto name = [&model](int column) {
        return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(HeaderNames(grid),
             QStringList({name(TaskModel::Name), name(TaskModel::Fact), name(TaskModel::Done)}));
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), u"预订酒店"_s);
    // The compact list shows no header, so its children are the cells alone.
    QCOMPARE(Accessible(grid)->childCount(), 3);

    grid.setCompact(false);
    // Out of compact mode every model column but DefineId is exposed; one task row plus the header
    // row gives twice that many children.
    QCOMPARE(table->columnCount(), TaskModel::ColumnCount - 1);
    QVERIFY(!HeaderNames(grid).contains(name(TaskModel::DefineId)));
    QCOMPARE(Accessible(grid)->childCount(), 2 * (TaskModel::ColumnCount - 1));
}

void TestGridAccessibility::focusEventNamesTheCurrentCell_data()
{
    QTest::addColumn<bool>("headers");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Columns 3 and 0 lie on either side of hidden column 1, so the renumbering must skip the
    // hidden column in one case and not in the other.
    QTest::newRow("with headers, past the hidden column") << true << 1 << 3;
    QTest::newRow("with headers, before the hidden column") << true << 1 << 0;
    QTest::newRow("without headers") << false << 1 << 2;
}

// The view sends its focus event with the cell numbered over every column plus a header row and
// column. Offscreen, accessibility cannot be switched on and Qt drops events before any handler,
// so the event goes to the grids' handler directly, as Qt would pass it on when active.
void TestGridAccessibility::focusEventNamesTheCurrentCell()
{
    QFETCH(bool, headers);
    QFETCH(int, row);
    QFETCH(int, column);

    Grid grid;
    grid.view.horizontalHeader()->setVisible(headers);
    grid.view.verticalHeader()->setVisible(headers);
    g_focusedNames.clear();
    QAccessibleEvent focus(&grid.view, QAccessible::Focus);
    // The view numbers over all four model columns plus a header row and column: row 1, column 3
    // is (1+1)*(4+1)+3+1 = 14. The handler must map 14 back to model cell (1, 3), so the recorder
    // receives "1丁". The same number is sent with the headers hidden.
    focus.setChild((row + 1) * (grid.model.columnCount() + 1) + column + 1);
    QVERIFY(m_gridHandler);
    m_gridHandler(&focus);
    QCOMPARE(g_focusedNames, QStringList{grid.model.index(row, column).data().toString()});
}

// A column of check boxes (the guests chosen for a table): each box says whether it is ticked
// and can be toggled from the bus. (Offscreen, the bus is never active, so the announcement of a
// change cannot be heard here.)
void TestGridAccessibility::checkBoxCellsTellTheirState()
{
    Grid grid;
    for (int row = 0; row < 2; ++row) {
        QStandardItem* box = grid.model.item(row, 2);
        box->setCheckable(true);
        box->setCheckState(row == 0 ? Qt::Checked : Qt::Unchecked);
    }
    QAccessibleTableInterface* table = Table(grid.view);
    // Model column 2 is exposed as column 1 because column 1 is hidden.
    QAccessibleInterface* ticked = table->cellAt(0, 1); // 丙, past the hidden column
    QAccessibleInterface* clear = table->cellAt(1, 1);
    QVERIFY(ticked->state().checkable && ticked->state().checked);
    QVERIFY(clear->state().checkable && !clear->state().checked);
    // Column 甲 is not checkable, so its cells offer no toggle action either.
    QVERIFY(!table->cellAt(0, 0)->state().checkable);
    QCOMPARE(clear->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::toggleAction()});
    QVERIFY(table->cellAt(0, 0)->actionInterface()->actionNames().isEmpty());

    // The toggle writes Checked into the model, and a change made in the model is read back
    // through the cell's state.
    clear->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(grid.model.item(1, 2)->checkState(), Qt::Checked);
    QVERIFY(clear->state().checked);
    grid.model.item(0, 2)->setCheckState(Qt::Unchecked);
    QVERIFY(!ticked->state().checked);
}

QTEST_MAIN(TestGridAccessibility)
#include "tst_gridaccessibility.moc"
