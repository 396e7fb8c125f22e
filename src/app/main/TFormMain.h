#pragma once

#include "app/main/MainHooks.h"
#include "community/Title.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

class FeaturePage;
class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebEngineView;
class LoginSession;
class TDataModule1;
class TFormDisplay;
class TFormImage;
class TFormNews;
class TXMLClientReceive;
class TaskBrowserPane;
class TaskPane;
class TFormPushMessage;
enum class TaskAction;

// The main window: the task pane on the left, the feature pane with its three pages on the
// right, the menu, the footer with the skin switcher, the timers and the two-pass close.
class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    // session: the login of the run, which the login hook fills in; it outlives the window.
    TFormMain(TDataModule1& data, LoginSession& session, MainHooks hooks,
              QWidget* parent = nullptr);
    ~TFormMain() override;

    // Runs the start-up steps (login first); false when the program is to end here.
    bool FormCreate();

    void ReloadTasks();
    void UpdateCountdown();
    void RebuildTaskPersons();
    void SetCompactLayout(bool compact);
    // Hides the task pane and the features while a window such as the wizard stands in.
    void ShowContentPanel(bool shown);
    bool isCompactLayout() const { return m_compact; }
    // Opens a feature as its picture, its label and its menu item do.
    void OpenFeature(Feature feature);
    void ApplyHeartbeatRule(const TXMLClientReceive& message);
    void ShowPushMessage(const TXMLClientReceive& message);
    void ShowPushMessage(const QString& text, const QString& link);

    TDataModule1& dataModule() const { return m_data; }
    const MainHooks& hooks() const { return m_hooks; }
    // Fetches the guests' online replies (at login): the status line names them, the budget's
    // per-guest lines follow.
    void FetchReplies();
    TaskPane* taskPane() const { return m_taskPane; }
    TFormImage* images() const { return m_images; }
    bool showBubbles() const { return m_showBubbles; }
    TFormTitle* expandBubble() const { return m_expandBubble; }
    TFormTitle1* collapseBubble() const { return m_collapseBubble; }
    TFormNews* newsWindow() const { return m_news; }
    TFormPushMessage* pushWindow() const { return m_push; }

public slots:
    void ActionPrintExecute();
    void ActionChangePassExecute();
    void ActionExitExecute();
    void ActionShopExecute();
    void ActionHomeExecute();
    void ActionAboutExecute();
    void ActionRestoreExecute();
    void ActionBackupsExecute();
    void ActionDeskExecute();
    void SkinClick(int skin);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window (TFormMain.cpp, TFormMainMenu.cpp).
    void buildWindow();
    QWidget* buildFeaturePane();
    QWidget* buildFooter();
    void buildMenu();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text,
                       void (TFormMain::*slot)());
    QAction* addFeatureAction(QMenu* menu, const QString& name, const QString& text,
                              Feature feature);
    void buildTimers();

    // Start-up (TFormMain.cpp).
    void setCaption();
    bool loadPictures(int skin, QString* missing = nullptr);
    bool picturesInstalled(QString* missing);
    void showSkin(int skin);
    void writeSkinChoice(int skin);
    // Names once, in page 0's status line, the rows that a merge with the other computer's
    // copy found changed on both sides.
    void ShowMergeNotice();

    // Feature pane (TFormMainFeatures.cpp).
    void SelectPage(int page);
    void ShowFeatureHint(Feature feature);
    void onTaskWindowRequested(TaskAction action);

    // Layouts and ear (TFormMainLayout.cpp).
    void ImageEarClick();
    void TimerEarTimer();
    QRect earOnScreen() const;
    void placeAtEar(HintBubble* bubble);

    // Timers and close (TFormMainTimers.cpp).
    void SendHeartbeat();
    void OpenDeferredFeature();
    void ShowFirstExpandBubble();
    void FetchNews();

    // Bubbles (TFormMainBubbles.cpp).
    void ShowExpandBubble();
    void ShowCollapseBubble();
    void CloseBubbles();
    void BubbleClicked(HintBubble* bubble);

    TDataModule1& m_data;
    LoginSession& m_session;
    MainHooks m_hooks;

    TFormImage* m_images = nullptr;
    TaskPane* m_taskPane = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_rightPane = nullptr;
    QLabel* m_ear = nullptr;
    QStackedWidget* m_pages = nullptr;
    FeaturePage* m_featurePages[2] = {nullptr, nullptr};
    QPushButton* m_tabs[3] = {nullptr, nullptr, nullptr};
    QLabel* m_status[2] = {nullptr, nullptr};
    QWebEngineView* m_shop = nullptr;
    TaskBrowserPane* m_taskBrowser = nullptr;
    QWidget* m_browserSeparator = nullptr;

    // Where the close stands: open; uploaded and waiting for the final close three seconds
    // later; or ending now (the final close, or "退出(&X)", which skips the upload).
    enum class CloseStage
    {
        Open,
        Uploaded,
        Ending
    };

    QTimer* m_timerHeart = nullptr;
    QTimer* m_timerNews = nullptr;         // once, 10 s after start
    QTimer* m_timerFinalClose = nullptr;   // 3 s after the close-time upload
    QTimer* m_timerEar = nullptr;          // ear animation
    QTimer* m_timerDeferredOpen = nullptr; // a task link's window, after the grid's click
    QTimer* m_timerFirstBubble = nullptr;  // until the window is on screen
    Feature m_deferredFeature = Feature::None;
    CloseStage m_closeStage = CloseStage::Open;

    QPixmap m_background;
    QPixmap m_featurePictures[15];

    QPointer<TFormTitle> m_expandBubble;
    QPointer<TFormTitle1> m_collapseBubble;
    TFormDisplay* m_display = nullptr;
    TFormNews* m_news = nullptr;
    TFormPushMessage* m_push = nullptr;

    bool m_compact = true;
    bool m_showBubbles = true;
    bool m_widthRemembered = false;
    int m_taskPaneWidth = 383; // design width of the compact task pane
    int m_earFrame = 1;
};
