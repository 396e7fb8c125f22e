// Every window of the guest list, the ledger, the guest picker, the import preview and the
// name plates has a name for each control a screen reader reaches; and, for looking at them
// under a real X server, the same windows with a realistic list saved as pictures in both skins.
#include "GuestFixture.h"
#include "ScriptedDialogs.h"
#include "Shots.h"
#include "Unnamed.h"
#include "guests/TFormCash.h"
#include "guests/TFormGuest.h"
#include "guests/TFormGuestImport.h"
#include "guests/TFormGuestRules.h"
#include "guests/TFormGuestSelect.h"
#include "guests/TFormSelectGuest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window of the table, made over the fixture's database and prepared as its opener does.
using WindowMaker = std::function<std::unique_ptr<QWidget>(GuestFixture&)>;

template <typename Window> std::unique_ptr<QWidget> Prepared(GuestFixture& fixture)
{
    auto window = std::make_unique<Window>(fixture.db());
    window->Prepare();
    return window;
}

std::unique_ptr<QWidget> ImportPreview(GuestFixture&)
{
    GuestImportPlan plan;
    Guest wang = MakeGuest(u"王五"_s, 1, 3, 1, u"13900001111"_s);
    wang.people = 2;
    Guest zhao = MakeGuest(u"赵六"_s, 2, 5, 1, QString(), u"zhao@example.com"_s);
    zhao.people = 1;
    plan.add = {{2, wang}, {3, zhao}};
    plan.skipped = {{4, u"张三"_s, u"已在名单中（姓名和电话相同）"_s},
                    {5, QString(), u"姓名为空"_s}};
    plan.ignoredColumns = {u"备注"_s};
    auto window = std::make_unique<TFormGuestImport>();
    window->Prepare(plan);
    return window;
}

// The seating rules of the list's first guest.
std::unique_ptr<QWidget> GuestRules(GuestFixture& fixture)
{
    auto window = std::make_unique<TFormGuestRules>(fixture.db());
    window->SetGuest(1);
    return window;
}

// A wedding's list: both sides, relatives and friends, companions, some coming, some not, and
// the gifts of most of them.
void FillRealisticList(GuestFixture& f)
{
    f.addGuest(u"张三"_s, 1, 3, 1, u"13800138000"_s, u"zhangsan@example.com"_s);
    f.addGuest(u"张三的爱人"_s, 1, 3, 1);
    f.addGuest(u"张三的小孩"_s, 1, 3, 1);
    f.addGuest(u"李四"_s, 2, 1, 1, u"13912345678"_s);
    f.addGuest(u"李四的爱人"_s, 2, 1, 1);
    f.addGuest(u"王五"_s, 1, 5, 2, u"021-62345678"_s);
    f.addGuest(u"赵六"_s, 2, 4, 1, u"13700001111"_s, u"zhao.liu@example.com"_s);
    f.addGuest(u"欧阳小明"_s, 1, 2, 3);
    f.addGuest(u"欧阳小明的朋友"_s, 1, 2, 3);
    f.addGuest(u"陈静"_s, 2, 2, 1, u"18600002222"_s);
    f.addGift(u"张三"_s, u"1000"_s, 1, 3);
    f.addGift(u"李四"_s, u"888.88"_s, 2, 1);
    f.addGift(u"王五"_s, u"600"_s, 1, 5);
    f.addGift(u"赵六"_s, u"2000"_s, 2, 4);
    f.addGift(u"陈静"_s, u"520"_s, 2, 2);
}

} // namespace

Q_DECLARE_METATYPE(WindowMaker)

class TestGuestAccess : public QObject
{
    Q_OBJECT

private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void screenshots_data() { everyControlIsNamed_data(); }
    void screenshots();
};

void TestGuestAccess::everyControlIsNamed_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::newRow("客人管理") << WindowMaker(Prepared<TFormGuest>);
    QTest::newRow("红包记账") << WindowMaker(Prepared<TFormCash>);
    QTest::newRow("选择客人") << WindowMaker(Prepared<TFormGuestSelect>);
    QTest::newRow("导入客人") << WindowMaker(ImportPreview);
    QTest::newRow("名牌") << WindowMaker(Prepared<TFormSelectGuest>);
    QTest::newRow("座位规则") << WindowMaker(GuestRules);
}

void TestGuestAccess::everyControlIsNamed()
{
    QFETCH(WindowMaker, make);
    GuestFixture fixture;
    FillRealisticList(fixture);
    ScriptedDialogs dialogs;
    const std::unique_ptr<QWidget> window = make(fixture);
    window->show();
    QCOMPARE(UnnamedControls(window.get()).join(u", "_s), QString());
}

// Each window at the size it opens with, in both skins, saved to VELAMO_SHOTS_DIR as
// "guests_<row>_skin<n>.png" (run under Xvfb at 1366x768 to see what a person sees).
void TestGuestAccess::screenshots()
{
    SKIP_WITHOUT_SHOTS_DIR();
    QFETCH(WindowMaker, make);
    GuestFixture fixture;
    FillRealisticList(fixture);
    ScriptedDialogs dialogs;
    const std::unique_ptr<QWidget> window = make(fixture);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const Shots shots(u"guests"_s);
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    QVERIFY(shots.windowInBothSkins(window.get(), row));
    // The edit panel too: a new guest with spouse and child, a new gift.
    if (auto* insert = window->findChild<QAbstractButton*>(u"ButtonInsert"_s)) {
        insert->click();
        if (auto* name = window->findChild<QLineEdit*>(u"EditName"_s))
            name->setText(u"欧阳明"_s);
        const std::pair<QString, QString> choices[] = {{u"ComboFlag"_s, u"新郎"_s},
                                                       {u"ComboRelation"_s, u"同学"_s},
                                                       {u"ComboCome"_s, u"赴约"_s}};
        for (const auto& [box, text] : choices)
            if (auto* combo = window->findChild<QComboBox*>(box))
                combo->setCurrentIndex(combo->findText(text));
        for (const QString& box : {u"CheckBoxLove"_s, u"CheckBoxSon"_s})
            if (auto* check = window->findChild<QAbstractButton*>(box))
                check->click();
        QVERIFY(shots.windowInBothSkins(window.get(), row + u"_edit"_s));
    }
}

QTEST_MAIN(TestGuestAccess)
#include "tst_guestaccess.moc"
