// The two skins apply cleanly, switch at run time, and leave controls tagged 99 alone.
#include "widgets/Skin.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by every slot; init clears it and installs CollectWarnings, cleanup restores the earlier
// handler.
QStringList warnings;

// Keeps warnings, criticals and fatals, drops debug and info, and does not pass anything on, so
// collected messages are only shown when a check fails.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // The offscreen platform notes what it cannot do; that is not about the skins.
    if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(u"propagateSizeHints"_s))
        warnings << text;
}

// A window with one of each kind of control the skins style.
struct SampleWindow
{
    QMainWindow window;
    QPushButton* button = nullptr;
    QFrame* tab = nullptr;
    QFrame* ownPanel = nullptr;
    QLabel* ownLabel = nullptr;
    QLabel* plainLabel = nullptr;
    QPushButton* ownButton = nullptr;

    // The menu, line edit, table, tabs and progress bar give the sheets one of each control to
    // style; the tagged controls below hold colours the sheets must not override.
    SampleWindow()
    {
        window.menuBar()->addMenu(u"系统(&Y)"_s)->addAction(u"退出(&X)"_s);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        button = new QPushButton(u"关闭"_s);
        layout->addWidget(button);
        layout->addWidget(new QLineEdit(u"王芳"_s));
        tab = new QFrame;
        tab->setObjectName(u"TabFlow"_s);
        tab->setProperty("skinRole", u"tab"_s);
        // A fixed size keeps the frame small, so its centre pixel is the sheet's fill.
        tab->setFixedSize(80, 24);
        layout->addWidget(tab);
        auto* model = new QStandardItemModel(3, 2, central);
        model->setHorizontalHeaderLabels({u"事项名称"_s, u"花费"_s});
        auto* table = new QTableView;
        table->setModel(model);
        layout->addWidget(table);
        auto* tabs = new QTabWidget;
        tabs->addTab(new QWidget, u"结婚流程"_s);
        layout->addWidget(tabs);
        auto* progress = new QProgressBar;
        progress->setValue(40);
        layout->addWidget(progress);
        ownPanel = ownColours(new QFrame, QPalette::Window, Qt::darkGreen);
        ownPanel->setAutoFillBackground(true);
        ownPanel->setFixedSize(40, 20);
        layout->addWidget(ownPanel);
        ownLabel = ownColours(new QLabel(u"向导设置完成"_s), QPalette::WindowText, Qt::darkMagenta);
        layout->addWidget(ownLabel);
        ownButton = ownColours(new QPushButton(u"完成(&F)"_s), QPalette::Button, Qt::darkCyan);
        ownButton->setFixedSize(80, 26);
        layout->addWidget(ownButton);
        plainLabel = new QLabel(u"帮助您解决结婚中的问题"_s);
        layout->addWidget(plainLabel);
        window.setCentralWidget(central);
        window.resize(400, 500);
    }

    // Sets one palette role, then tags the widget with Skin::KeepOwnColours; returns it so
    // creation, colouring and tagging fit in one expression.
    template <typename W> W* ownColours(W* widget, QPalette::ColorRole role, QColor colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(role, colour);
        widget->setPalette(palette);
        Skin::KeepOwnColours(widget);
        return widget;
    }
};

QColor CentreOf(QWidget* widget)
{
    // grab paints the widget as it stands now, so the pixel reflects whichever sheet is applied.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A point inside the control's frame but clear of its caption.
QColor LeftEdgeOf(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(5, image.height() / 2);
}

} // namespace

// Each slot builds its own SampleWindow; init and cleanup wrap it so warnings and the app-wide
// sheet never carry over between slots.
class TestSkin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bothSkinsApplyWithoutWarnings();
    void switchingRecoloursOpenWindows();
    void taggedControlsKeepTheirColours_data();
    void taggedControlsKeepTheirColours();
    void backgroundFollowsTheSkin_data();
    void backgroundFollowsTheSkin();

private:
    QtMessageHandler previous_ = nullptr;
};

void TestSkin::init()
{
    warnings.clear();
    previous_ = qInstallMessageHandler(CollectWarnings);
}

void TestSkin::cleanup()
{
    qInstallMessageHandler(previous_);
    // An empty sheet removes any skin, so the next slot starts unstyled.
    qApp->setStyleSheet(QString());
}

void TestSkin::bothSkinsApplyWithoutWarnings()
{
    QVERIFY(!Skin::StyleSheet(Skin::Red).isEmpty());
    QVERIFY(!Skin::StyleSheet(Skin::Blue).isEmpty());
    SampleWindow sample;
    sample.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sample.window));
    // Red, then Blue, then Red again exercises switching in both directions.
    for (int skin : {Skin::Red, Skin::Blue, Skin::Red}) {
        Skin::ApplySkin(skin);
        QCOMPARE(Skin::CurrentSkin(), skin);
        sample.window.grab(); // polishes and paints every control under the sheet
    }
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

void TestSkin::switchingRecoloursOpenWindows()
{
    SampleWindow sample;
    sample.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sample.window));

    Skin::ApplySkin(Skin::Red);
    const QColor redTab = CentreOf(sample.tab);
    const QColor redText = sample.plainLabel->palette().color(QPalette::WindowText);
    Skin::ApplySkin(Skin::Blue);
    const QColor blueTab = CentreOf(sample.tab);
    QVERIFY2(redTab.red() > redTab.blue(), qPrintable(redTab.name()));
    QVERIFY2(blueTab.blue() > blueTab.red(), qPrintable(blueTab.name()));
    // Untagged labels are recoloured too: the palette text colour differs between the two skins.
    QVERIFY(sample.plainLabel->palette().color(QPalette::WindowText) != redText);

    // The shown caption panel is drawn plain, the others with the gradient.
    sample.tab->setProperty("current", true);
    // The sheet reads the current property only when the widget is restyled, so setProperty alone
    // would leave the old gradient.
    Skin::RefreshSkin(sample.tab);
    QVERIFY(CentreOf(sample.tab).lightness() > blueTab.lightness() + 60);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

void TestSkin::taggedControlsKeepTheirColours_data()
{
    QTest::addColumn<int>("skin");
    QTest::newRow("red") << Skin::Red;
    QTest::newRow("blue") << Skin::Blue;
}

void TestSkin::taggedControlsKeepTheirColours()
{
    QFETCH(int, skin);
    SampleWindow sample;
    // Tagging is done by a tag property on the widget, which is what the skins read.
    QCOMPARE(sample.ownLabel->property("tag").toInt(), Skin::KeepOwnColoursTag);
    sample.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sample.window));
    Skin::ApplySkin(skin);
    QCOMPARE(sample.ownLabel->palette().color(QPalette::WindowText), QColor(Qt::darkMagenta));
    QCOMPARE(CentreOf(sample.ownPanel), QColor(Qt::darkGreen));
    // The button's centre holds its caption, so its fill is read at the left edge.
    QCOMPARE(LeftEdgeOf(sample.ownButton), QColor(Qt::darkCyan));
    // The untagged label proves the sheet did apply, so the tagged checks above are not passing on
    // an unstyled window.
    QVERIFY(sample.plainLabel->palette().color(QPalette::WindowText) != QColor(Qt::darkMagenta));
}

void TestSkin::backgroundFollowsTheSkin_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("picture");
    QTest::newRow("0") << 0 << u"r.png"_s;
    QTest::newRow("1") << 1 << u"b.png"_s;
    // Any value other than 0 falls back to the blue background.
    QTest::newRow("any other stored value") << 7 << u"b.png"_s;
}

void TestSkin::backgroundFollowsTheSkin()
{
    QFETCH(int, skin);
    QFETCH(QString, picture);
    QCOMPARE(Skin::BackgroundPicture(skin), picture);
}

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
