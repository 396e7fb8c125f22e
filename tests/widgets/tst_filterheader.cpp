/*
 * Drives FilterHeader from the keyboard. The Grid fixture puts the header on a two-row,
 * three-column table view with a filter on column 1. A key press on the view may open the header's
 * filter menu, which is found by its object name. A choice made in that menu must emit
 * filterChanged and become currentFilter.
 */
#include "widgets/FilterHeader.h"

#include <QAccessible>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A grid of three columns; the middle one filters on 喜糖 and 婚纱.
struct Grid
{
    Grid()
    {
        model.setColumnCount(3);
        model.setRowCount(2);
        header = new FilterHeader(&view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        header->setFilterColumn(1);
        // With two values the menu holds three actions, the first being "显示所有".
        header->setFilterValues({u"喜糖"_s, u"婚纱"_s});
        view.show();
        // Focus lets the key clicks sent to the view reach it.
        view.setFocus();
    }

    QMenu* openMenu() const { return header->findChild<QMenu*>(u"FilterMenu"_s); }

    QStandardItemModel model;
    QTableView view;
    FilterHeader* header;
};

} // namespace

class TestFilterHeader : public QObject
{
    Q_OBJECT

private slots:
    void keyOpensTheList_data();
    void keyOpensTheList();
    void listIsChosenFromTheKeyboard();
};

void TestFilterHeader::keyOpensTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Alt+Down on the filter column")
        << int(Qt::Key_Down) << int(Qt::AltModifier) << 1 << true;
    // F4 opens the menu even with the cursor on column 0, outside the filter column, while Down
    // opens it only together with Alt.
    QTest::newRow("F4 on another column") << int(Qt::Key_F4) << int(Qt::NoModifier) << 0 << true;
    QTest::newRow("plain Down moves the cursor")
        << int(Qt::Key_Down) << int(Qt::NoModifier) << 1 << false;
}

void TestFilterHeader::keyOpensTheList()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, currentColumn);
    QFETCH(bool, opens);
    Grid grid;
    grid.view.setCurrentIndex(grid.model.index(0, currentColumn));
    QTest::keyClick(&grid.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QMenu* menu = grid.openMenu();
    QCOMPARE(menu != nullptr, opens);
    if (!opens)
        return;
    // The menu shows asynchronously, so its visibility is polled.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->activeAction()->text(), u"显示所有"_s);
    menu->close();
}

void TestFilterHeader::listIsChosenFromTheKeyboard()
{
    Grid grid;
    QSignalSpy changed(grid.header, &FilterHeader::filterChanged);
    QTest::keyClick(&grid.view, Qt::Key_F4);
    QMenu* menu = grid.openMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    // Two Downs from the first action land on the third, the filter for 婚纱, which the signal
    // reports as 1, its position in the value list.
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(grid.header->currentFilter(), u"婚纱"_s);

    // Opened again, the list starts on the active choice.
    QTRY_VERIFY(!grid.openMenu());
    // The earlier wait for the old menu to go keeps openMenu from finding that one instead.
    menu = grid.header->openFilterMenu(1);
    QVERIFY(menu);
    QCOMPARE(menu->activeAction()->text(), u"只显示：婚纱"_s);
    menu->close();
}

QTEST_MAIN(TestFilterHeader)
#include "tst_filterheader.moc"
