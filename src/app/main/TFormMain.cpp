/*
 * Builds the main window's widgets and runs its start-up. The constructor lays out the task pane,
 * the ear, the feature pane (two picture pages plus a web shop page, and a task browser below),
 * and the footer, leaving the body hidden. FormCreate then checks the pictures, asks the login
 * hook, prepares the account, may run the wizard, shows the body, starts timers and applies the
 * stored skin. A skin change reloads the background into the pixmap the feature pages draw from.
 * Empty hooks are skipped, and account-file steps run under RunGuarded.
 */
#include "app/main/TFormMain.h"

#include "app/TFormImage.h"
#include "app/main/FeaturePage.h"
#include "base/Settings.h"
#include "community/News.h"
#include "community/PushMessage.h"
#include "community/Title.h"
#include "net/Htep.h"
#include "net/PortalUrls.h"
#include "store/AccountParams.h"
#include "store/DataModule.h"
#include "store/SqlError.h"
#include "sync/SyncBase.h"
#include "sync/SyncMerge.h"
#include "tasks/TaskBrowser.h"
#include "tasks/TaskPane.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/Pictures.h"
#include "widgets/PressableLabel.h"
#include "widgets/Skin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <optional>

using namespace Qt::StringLiterals;

TFormMain::TFormMain(TDataModule1& data, LoginSession& session, MainHooks hooks, QWidget* parent)
    : QMainWindow(parent), m_data(data), m_session(session), m_hooks(std::move(hooks))
{
    setObjectName(u"FormMain"_s);
    setWindowTitle(u"Velamo"_s);
    QIcon icon;
    for (int size : Pictures::AppIconSizes)
        icon.addFile(ProgramFile(Pictures::AppIcon(size)), QSize(size, size));
    setWindowIcon(icon);
    buildWindow();
    buildMenu();
    buildTimers();
    resize(1000, 700);
}

TFormMain::~TFormMain()
{
    // Deleting a null pointer does nothing, and both bubble pointers are QPointer, which read null
    // once their window is gone.
    delete m_expandBubble;
    delete m_collapseBubble;
    delete m_news;
}

void TFormMain::buildWindow()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_body = new QWidget(central);
    m_body->setObjectName(u"PanelBody"_s);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_taskPane = new TaskPane(m_data.database(), m_body);
    auto* ear = new PressableLabel(QString(), m_body);
    connect(ear, &PressableLabel::pressed, this, &TFormMain::ImageEarClick);
    m_ear = ear;
    m_ear->setObjectName(u"ImageEar"_s);
    m_ear->setAccessibleName(u"展开或收拢结婚事项表"_s);
    m_ear->setFixedSize(Pictures::EarSize);
    m_ear->setCursor(Qt::PointingHandCursor);
    m_ear->setToolTip(u"展开或收拢结婚事项表"_s);
    m_ear->installEventFilter(this);
    row->addWidget(m_taskPane);
    row->addWidget(m_ear, 0, Qt::AlignVCenter);
    // Only the feature pane gets stretch, so extra width goes to the right side.
    row->addWidget(buildFeaturePane(), 1);
    // The body stays hidden until the login (and the wizard) are over.
    m_body->hide();
    column->addWidget(m_body, 1);
    column->addWidget(buildFooter());
    setCentralWidget(central);

    connect(m_taskPane, &TaskPane::windowRequested, this, &TFormMain::onTaskWindowRequested);
    connect(m_taskPane, &TaskPane::addTaskRequested, this, [this] {
        // An empty hook leaves the button inert; the opener runs under RunGuarded like the
        // start-up's account steps.
        if (m_hooks.openTaskAdd)
            RunGuarded([this] { m_hooks.openTaskAdd(*this); });
    });
    connect(m_taskPane, &TaskPane::preparersRequested, this, [this](qint64 taskId) {
        if (m_hooks.openPreparerPicker)
            RunGuarded([&] { m_hooks.openPreparerPicker(*this, taskId); });
    });
    connect(m_taskPane, &TaskPane::focusedUrlChanged, this, [this](const QString& url) {
        m_taskBrowser->showTaskUrl(url, m_taskPane->model()->isOpen());
    });
}

QWidget* TFormMain::buildFeaturePane()
{
    m_rightPane = new QWidget(m_body);
    m_rightPane->setObjectName(u"PanelRight"_s);
    // Never narrower than the background picture, so the pages can show it whole.
    m_rightPane->setMinimumWidth(Pictures::BackgroundSize.width());
    auto* column = new QVBoxLayout(m_rightPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    const QString captions[3] = {u"结婚流程"_s, u"结婚助手"_s, u"婚礼购物"_s};
    const QString tabNames[3] = {u"TabFlow"_s, u"TabAssistant"_s, u"TabShopping"_s};
    // The stack gets the two feature pages as 0 and 1, then the shop view as 2, in the same order
    // as the three tabs.
    for (int page = 0; page < 3; ++page) {
        m_tabs[page] = new QPushButton(captions[page], m_rightPane);
        m_tabs[page]->setObjectName(tabNames[page]);
        m_tabs[page]->setProperty("skinRole", u"tab"_s);
        m_tabs[page]->setFlat(true);
        m_tabs[page]->setMinimumHeight(30);
        m_tabs[page]->setCursor(Qt::PointingHandCursor);
        // page is captured by value, so each button keeps its own index.
        connect(m_tabs[page], &QPushButton::clicked, this, [this, page] { SelectPage(page); });
        tabs->addWidget(m_tabs[page]);
    }
    column->addLayout(tabs);

    m_pages = new QStackedWidget(m_rightPane);
    m_pages->setObjectName(u"PageControlFeatures"_s);
    // The pages fill the column down to the footer; with the task's page open below them they
    // keep the background's own height.
    m_pages->setMinimumHeight(Pictures::BackgroundSize.height());
    const QString statusNames[2] = {u"PanelStatusFlow"_s, u"PanelStatusAssistant"_s};
    for (int page = 0; page < 2; ++page) {
        m_featurePages[page] = new FeaturePage(page, m_pages);
        // The pages get pointers to this window's pixmaps, so a background reloaded by
        // loadPictures shows on their next repaint.
        m_featurePages[page]->setPictures(&m_background, m_featurePictures);
        m_status[page] = new QLabel(m_featurePages[page]);
        m_status[page]->setObjectName(statusNames[page]);
        m_status[page]->setProperty("skinRole", u"status"_s);
        m_status[page]->setMinimumHeight(28);
        // The status line runs along the bottom of the page, whatever its width, inside the
        // background's drawn frame (its corner frets reach 16 pixels in from each edge).
        auto* pageLayout = new QVBoxLayout(m_featurePages[page]);
        // 18 is the 16-pixel frets plus 2 on the left, right and bottom; the stretch above pushes
        // the line down.
        pageLayout->setContentsMargins(18, 0, 18, 18);
        pageLayout->addStretch(1);
        pageLayout->addWidget(m_status[page]);
        connect(m_featurePages[page], &FeaturePage::hovered, this, &TFormMain::ShowFeatureHint);
        connect(m_featurePages[page], &FeaturePage::clicked, this, &TFormMain::OpenFeature);
        m_pages->addWidget(m_featurePages[page]);
    }
    m_status[1]->setText(u"    帮助您解决结婚中的问题"_s);
    // Page 0 has no greeting of its own: its status line waits for the first hint.
    m_status[0]->hide();
    m_shop = new QWebEngineView(m_pages);
    m_shop->setObjectName(u"WebShop"_s);
    m_pages->addWidget(m_shop);
    column->addWidget(m_pages, 1);

    m_browserSeparator = new QWidget(m_rightPane);
    m_browserSeparator->setObjectName(u"SplitterTaskBrowser"_s);
    m_browserSeparator->setFixedHeight(5);
    m_taskBrowser = new TaskBrowserPane(m_rightPane);
    column->addWidget(m_browserSeparator);
    column->addWidget(m_taskBrowser, 1);
    m_browserSeparator->hide();
    m_taskBrowser->hide();
    connect(m_taskBrowser, &TaskBrowserPane::paneWanted, this, [this](bool visible) {
        // With the browser shown, the pages are capped at the background's height, which is also
        // their minimum, so they keep exactly that height and the browser gets the rest; hidden,
        // the cap is lifted.
        m_pages->setMaximumHeight(visible ? Pictures::BackgroundSize.height() : QWIDGETSIZE_MAX);
        m_browserSeparator->setVisible(visible);
        m_taskBrowser->setVisible(visible);
    });
    return m_rightPane;
}

QWidget* TFormMain::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(u"PanelFooter"_s);
    footer->setProperty("skinRole", u"footer"_s);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 3, 8, 3);
    auto* support = new QLabel(u"客服热线：400-820-5200    每周一 至 周五  9:00--16:00    "
                               "客服Email：support@velamo.example"_s,
                               footer);
    support->setObjectName(u"LabelSupport"_s);
    row->addWidget(support);
    row->addStretch(1);
    row->addWidget(new QLabel(u"切换皮肤："_s, footer));
    for (int skin = 0; skin < 2; ++skin) {
        auto* picture = new PressableLabel(QString(), footer);
        // skin is captured by value; a click both shows the skin and stores the choice.
        connect(picture, &PressableLabel::pressed, this, [this, skin] { SkinClick(skin); });
        picture->setObjectName(skin == 0 ? u"ImageSkinRed"_s : u"ImageSkinBlue"_s);
        picture->setPixmap(QPixmap(ProgramFile(Pictures::SkinThumb(skin))));
        picture->setFixedSize(Pictures::SkinThumbSize);
        picture->setScaledContents(true);
        picture->setCursor(Qt::PointingHandCursor);
        picture->setToolTip(skin == 0 ? u"红色皮肤"_s : u"蓝色皮肤"_s);
        picture->setAccessibleName(picture->toolTip());
        picture->setProperty("skin", skin);
        picture->installEventFilter(this);
        row->addWidget(picture);
    }
    return footer;
}

// These slots forward to the task pane, so the feature windows can connect to the main window,
// which outlives them.
void TFormMain::ReloadTasks()
{
    m_taskPane->ReloadTasks();
}

void TFormMain::UpdateCountdown()
{
    m_taskPane->UpdateCountdown();
}

void TFormMain::RebuildTaskPersons()
{
    m_taskPane->RebuildTaskPersons();
}

bool TFormMain::FormCreate()
{
    m_images = new TFormImage(this);
    QString missing;
    // Either check stops at the first missing picture and names it in missing; false here ends the
    // program before the login.
    if (!m_images->Load(&missing) || !picturesInstalled(&missing)) {
        ShowWarning(u"缺少图片文件，请重新安装本软件。"_s + missing);
        return false;
    }
    m_taskPane->setActionPictures(m_images->actionPicture(1), m_images->actionPicture(2));
    // The login window wears the default skin; the account's own choice is read after it.
    Skin::ApplySkin(Skin::Red);
    // An empty login hook counts as a failed login.
    if (!m_hooks.login || !m_hooks.login(*this))
        return false;

    // The steps that use the account file are guarded: a locked or read-only file costs them,
    // with the engine's message, never the start.
    const AccountParams account(m_data.database());
    bool guide = false;
    // If the step throws before the flag is read, guide stays false, so an unreadable account
    // never opens the wizard.
    RunGuarded([&] {
        account.dropRetiredTasks();
        guide = account.wizardWanted();
    });
    // Guarded on its own, so the tasks load even when the step above failed.
    RunGuarded([this] { ReloadTasks(); });
    if (guide && m_hooks.openGuide)
        RunGuarded([this] { m_hooks.openGuide(*this); });
    m_body->show();
    setCaption();

    // Both timers start only once the login has succeeded.
    m_timerHeart->start();
    m_timerNews->start();
    if (m_hooks.sendRequest)
        m_hooks.sendRequest(BuildUserGetInfo(m_session.cid(), m_session.userName().trimmed()));

    SetCompactLayout(true);
    // When the block throws before the end, skin stays empty and m_showBubbles keeps its default
    // true; otherwise bubbles show only while the account lacks DisplayHint.
    std::optional<int> skin;
    RunGuarded([&] {
        m_taskPane->UpdateTotals();
        UpdateCountdown();
        skin = account.blueSkin() ? Skin::Blue : Skin::Red;
        m_showBubbles = !account.contains(AccountParams::DisplayHint);
    });
    // The choice is written back only when it could be read.
    if (skin)
        SkinClick(*skin);
    else
        showSkin(Skin::Red);

    // Page 0 first, the page whose status line the merge notice and the reply count use.
    SelectPage(0);
    ShowMergeNotice();
    FetchReplies();
    m_timerFirstBubble->start();
    m_shop->load(QUrl(ShopUrl(u"/product_soft.php"_s)));
    return true;
}

void TFormMain::ShowMergeNotice()
{
    // The data are merged either way; a notice that cannot be read (the start-up steps above
    // have already said why the file fails) is not worth a second message.
    QStringList names;
    try {
        names = TakeMergeNotice(m_data.database());
    } catch (const SqlError&) {
        return;
    }
    if (names.isEmpty())
        return;
    // The four leading spaces match the indent of page 1's greeting.
    m_status[0]->setText(u"    "_s + SyncMerge::MergeNoticeText(names));
    m_status[0]->show();
}

void TFormMain::FetchReplies()
{
    if (!m_hooks.fetchReplies)
        return;
    const QString status = m_hooks.fetchReplies(*this, this);
    // Nothing new, or no portal: the status line keeps what it says.
    if (!status.startsWith(u"收到"_s))
        return;
    m_status[0]->setText(u"    "_s + status);
    m_status[0]->show();
    ReloadTasks();
}

void TFormMain::setCaption()
{
    QString caption = u"Velamo-"_s + m_session.userName();
    const QString location = m_session.location();
    // Example: user name ab with location north gives ab(north) after the prefix; an empty
    // location adds no brackets.
    if (!location.isEmpty())
        caption += u"("_s + location + u")"_s;
    setWindowTitle(caption);
}

bool TFormMain::loadPictures(int skin, QString* missing)
{
    // On failure, missing (when given) gets the name of the picture that could not load.
    auto load = [missing](QPixmap& target, const QString& name) {
        if (TFormImage::LoadPicture(target, name))
            return true;
        if (missing)
            *missing = name;
        return false;
    };
    if (!load(m_background, Skin::BackgroundPicture(skin)))
        return false;
    // Feature pictures do not depend on the skin: a slot already loaded is kept, so a later switch
    // reloads only the background; picture number n goes in slot n-1.
    for (int number = 1; number <= Pictures::FeatureCount; ++number) {
        if (m_featurePictures[number - 1].isNull() &&
            !load(m_featurePictures[number - 1], Pictures::Feature(number)))
            return false;
    }
    return true;
}

// Both backgrounds and the feature pictures: a skin switch later must find its picture.
bool TFormMain::picturesInstalled(QString* missing)
{
    QPixmap blue;
    // The blue background is only checked here, not kept; the red one goes into m_background
    // through loadPictures.
    if (!TFormImage::LoadPicture(blue, Skin::BackgroundPicture(Skin::Blue))) {
        *missing = Skin::BackgroundPicture(Skin::Blue);
        return false;
    }
    return loadPictures(Skin::Red, missing);
}

void TFormMain::SkinClick(int skin)
{
    // The skin shows first, so the screen changes even when storing the choice fails.
    showSkin(skin);
    writeSkinChoice(skin);
}

void TFormMain::showSkin(int skin)
{
    loadPictures(skin);
    Skin::ApplySkin(skin);
    // Each page repaints from the pixmaps just loaded.
    for (FeaturePage* page : m_featurePages)
        page->update();
}

void TFormMain::writeSkinChoice(int skin)
{
    // Stored as the skin number's decimal text, read back at start-up through blueSkin.
    const QString value = QString::number(skin);
    RunGuarded([&] { AccountParams(m_data.database()).setValue(AccountParams::IsMan, value); });
}
