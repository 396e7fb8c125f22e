// The chat window's controls and where they stand.
#include "community/ChatMain.h"

#include "community/ChatEditor.h"
#include "community/ChatPictures.h"
#include "community/FacePalette.h"
#include "widgets/NamedControls.h"
#include "widgets/Pictures.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Width of the right-hand pane. Its four columns total 36 + 80 + 60 + 58 = 234, and the last
// section stretches over what the pane leaves.
constexpr int SidePaneWidth = 252;

// Each phrase becomes one menu action in this order, named N1 to N6 by position in
// BuildPhraseMenu.
const QStringList Phrases = {u"你好，结婚了么"_s, u"你好，忙么，聊聊好吗"_s,
                             u"在吗"_s,           u"很高兴认识你:)"_s,
                             u"交个朋友好吗"_s,   u"能跟你问问关于结婚的事吗"_s};

QLabel* PaneHeader(const QString& text, QWidget* parent)
{
    auto* header = new QLabel(text, parent);
    // The dynamic properties skinRole and current are there for style-sheet selectors; a header
    // built here is never marked current.
    header->setProperty("skinRole", u"tab"_s);
    header->setProperty("current", false);
    header->setMinimumHeight(24);
    return header;
}

QToolButton* BarButton(const QString& name, const QString& text, const QString& tip,
                       QWidget* parent)
{
    auto* button = NamedButton<QToolButton>(text, tip, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // Auto-raise keeps the button flat until hovered. Text beside icon shows both for ButtonFace,
    // the only one given an icon.
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

// Order matters. BuildConversation and BuildActionBar create ViewConversation and ComboRecipient
// before the connections below use them. UpdateRoom runs only after EditMessage, ComboRecipient
// and LabelRoom all exist. The activated lambda in BuildActionBar reads EditMessage only when it
// fires, so it may be set up first.
void TFormChatMain::BuildLayout()
{
    auto* columns = new QHBoxLayout;
    // No bottom margin, because the status bar sits directly below these columns.
    columns->setContentsMargins(6, 6, 6, 0);
    columns->setSpacing(6);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    // Stretch 1 gives the conversation all spare height, while the editor keeps its fixed 92
    // pixels.
    left->addWidget(BuildConversation(), 1);
    left->addWidget(BuildActionBar());
    EditMessage = new ChatEditor(this);
    EditMessage->setObjectName(u"EditMessage"_s);
    EditMessage->setAccessibleName(u"输入消息"_s);
    EditMessage->setFixedHeight(92);
    left->addWidget(EditMessage);
    ButtonSend = NamedButton(u"发送"_s, u"发送"_s, this);
    ButtonSend->setObjectName(u"ButtonSend"_s);
    ButtonSend->setMinimumWidth(88);
    auto* hint = new QLabel(u"按 Ctrl+Enter 发送消息"_s, this);
    hint->setObjectName(u"LabelSendHint"_s);
    // Disabled, so the fixed hint is drawn greyed.
    hint->setEnabled(false);
    // How much of the room one message has is left; its text is its accessible name.
    LabelRoom = new QLabel(this);
    LabelRoom->setObjectName(u"LabelRoom"_s);
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(hint);
    sendRow->addStretch(1);
    sendRow->addWidget(LabelRoom);
    sendRow->addSpacing(8);
    sendRow->addWidget(ButtonSend);
    left->addLayout(sendRow);
    columns->addLayout(left, 1);
    columns->addWidget(BuildSidePane());

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(u"StatusBar"_s);
    StatusBar->setAccessibleName(u"状态栏"_s);
    StatusBar->showMessage(u"欢迎来到Velamo聊天室..."_s);
    StatusBar->setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(columns, 1);
    layout->addWidget(StatusBar);

    // The face palette starts hidden. HideFacePalette and the event filter hide it again whenever
    // the user turns to another watched control.
    RichViewFace = new FacePalette(this);
    RichViewFace->hide();
    BuildPhraseMenu();

    // The button, the editor's sendRequested and both shortcuts all lead to ButtonSendClick, so
    // every way of sending runs the same code.
    connect(ButtonSend, &QPushButton::clicked, this, &TFormChatMain::ButtonSendClick);
    connect(EditMessage, &ChatEditor::sendRequested, this, &TFormChatMain::ButtonSendClick);
    connect(EditMessage, &ChatEditor::entered, this, &TFormChatMain::HideFacePalette);
    connect(ViewConversation, &ChatView::memberClicked, this, &TFormChatMain::SelectRecipient);
    // LabelRoom is refreshed whenever the text or the recipient changes.
    connect(EditMessage, &QTextEdit::textChanged, this, &TFormChatMain::UpdateRoom);
    connect(ComboRecipient, &QComboBox::currentIndexChanged, this, &TFormChatMain::UpdateRoom);
    connect(RichViewFace, &FacePalette::faceChosen, this, &TFormChatMain::RichViewFaceJump);
    // Ctrl+Enter anywhere in the window sends.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Both the main Return key and the keypad Enter are bound. The default window context lets
        // the shortcut fire whichever child has focus.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &TFormChatMain::ButtonSendClick);
    }
    // Fills LabelRoom before the first keystroke.
    UpdateRoom();
    resize(700, 520);
}

QWidget* TFormChatMain::BuildConversation()
{
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(u"PageControlTalk"_s);
    tabs->setAccessibleName(u"所有消息"_s);
    ViewConversation = new ChatView(tabs);
    ViewConversation->setObjectName(u"ViewConversation"_s);
    ViewConversation->setAccessibleName(u"聊天记录"_s);
    // The single tab uses avatar picture 20, TabIcon.
    tabs->addTab(ViewConversation, ChatPictures::AvatarIcon(ChatPictures::TabIcon), u"所有消息"_s);
    tabs->setIconSize(QSize(20, 20));
    // Mouse presses land on a scroll area's viewport, not on the ChatView itself, so the viewport
    // is the widget watched.
    HidePaletteOnClick(ViewConversation->viewport());
    HidePaletteOnClick(tabs);
    return tabs;
}

QWidget* TFormChatMain::BuildActionBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"PanelAction"_s);
    bar->setAccessibleName(u"操作栏"_s);
    auto* to = new QLabel(u"对"_s, bar);
    to->setObjectName(u"LabelTo"_s);
    to->setAccessibleName(u"对"_s);
    ComboRecipient = new QComboBox(bar);
    ComboRecipient->setObjectName(u"ComboRecipient"_s);
    ComboRecipient->setAccessibleName(u"聊天对象"_s);
    ComboRecipient->setMinimumWidth(150);
    // The buddy ties the label to the recipient combo box for focus and accessibility.
    to->setBuddy(ComboRecipient);
    ButtonFace = BarButton(u"ButtonFace"_s, u"表情"_s, u"表情"_s, bar);
    ButtonFace->setIcon(ChatPictures::FaceIcon(10));
    ButtonFace->setIconSize(QSize(20, 20));
    ButtonFont = BarButton(u"ButtonFont"_s, u"字体"_s, u"字体"_s, bar);
    ButtonColour = BarButton(u"ButtonColour"_s, u"颜色"_s, u"文字颜色"_s, bar);
    ButtonPhrases = BarButton(u"ButtonPhrases"_s, u"快捷短语"_s, u"快捷短语"_s, bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(to);
    row->addWidget(ComboRecipient);
    row->addSpacing(8);
    // The list order sets the buttons' left-to-right order.
    for (QToolButton* button : {ButtonFace, ButtonFont, ButtonColour, ButtonPhrases})
        row->addWidget(button);
    row->addStretch(1);

    connect(ButtonFace, &QToolButton::clicked, this, &TFormChatMain::ButtonFaceClick);
    connect(ButtonFont, &QToolButton::clicked, this, &TFormChatMain::ButtonFontClick);
    connect(ButtonColour, &QToolButton::clicked, this, &TFormChatMain::ButtonColourClick);
    connect(ButtonPhrases, &QToolButton::clicked, this, &TFormChatMain::ButtonPhrasesClick);
    // Once a recipient is chosen the user goes on typing.
    connect(ComboRecipient, &QComboBox::activated, this, [this] { EditMessage->setFocus(); });
    // Only the bar, its label and the combo box are filtered. The tool buttons are left out, so
    // pressing ButtonFace does not hide the palette through the filter before its own handler
    // runs.
    for (QWidget* widget : {static_cast<QWidget*>(bar), static_cast<QWidget*>(to),
                            static_cast<QWidget*>(ComboRecipient)})
        HidePaletteOnClick(widget);
    return bar;
}

QWidget* TFormChatMain::BuildSidePane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(u"PanelRight"_s);
    pane->setAccessibleName(u"在线会员"_s);
    pane->setFixedWidth(SidePaneWidth);
    // One flat list with whole-row selection and no editing; the avatar icons are drawn at
    // Pictures::AvatarSize.
    ListMembers = new QTreeWidget(pane);
    ListMembers->setObjectName(u"ListMembers"_s);
    ListMembers->setAccessibleName(u"在线会员"_s);
    ListMembers->setHeaderLabels({u"头像"_s, u"呢称"_s, u"用户名"_s, u"地区"_s});
    ListMembers->setRootIsDecorated(false);
    ListMembers->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListMembers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListMembers->setIconSize(Pictures::AvatarSize);
    ListMembers->setUniformRowHeights(true);
    ListMembers->header()->setStretchLastSection(true);
    const int widths[] = {36, 80, 60, 58};
    for (int column = 0; column < 4; ++column)
        ListMembers->setColumnWidth(column, widths[column]);
    connect(ListMembers, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ListMembersClick(item); });

    LabelName = new QLabel(pane);
    LabelNick = new QLabel(pane);
    LabelLocation = new QLabel(pane);
    const QString names[] = {u"LabelName"_s, u"LabelNick"_s, u"LabelLocation"_s};
    const QString captions[] = {u"用户名："_s, u"呢    称："_s, u"地    区："_s};
    auto* profile = new QFormLayout;
    profile->setContentsMargins(10, 4, 4, 4);
    QLabel* values[] = {LabelName, LabelNick, LabelLocation};
    // names, captions and values are matched by index, so all three arrays must keep three entries
    // in the same order.
    for (int i = 0; i < 3; ++i) {
        values[i]->setObjectName(names[i]);
        values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Names from the server show as typed, never read as markup.
        values[i]->setTextFormat(Qt::PlainText);
        auto* caption = new QLabel(captions[i], pane);
        profile->addRow(caption, values[i]);
    }
    auto* edit = NamedButton(u"修改我的资料"_s, u"修改我的资料"_s, pane);
    edit->setObjectName(u"LinkEditProfile"_s);
    edit->setFlat(true);
    edit->setProperty("link", true);
    edit->setCursor(Qt::PointingHandCursor);
    // The palette is hidden first, because editProfileRequested leads to
    // CommunityWindows::OpenProfile, which runs the profile dialog modally.
    connect(edit, &QPushButton::clicked, this, [this] {
        HideFacePalette();
        emit editProfileRequested();
    });

    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Leading spaces indent the header text.
    layout->addWidget(PaneHeader(u"   在线会员"_s, pane));
    layout->addWidget(ListMembers, 1);
    layout->addWidget(PaneHeader(u"   我的资料"_s, pane));
    layout->addLayout(profile);
    layout->addWidget(edit, 0, Qt::AlignRight);
    return pane;
}

void TFormChatMain::BuildPhraseMenu()
{
    PopupMenuStatement = new QMenu(this);
    PopupMenuStatement->setObjectName(u"PopupMenuStatement"_s);
    PopupMenuStatement->setAccessibleName(u"快捷短语"_s);
    for (int i = 0; i < Phrases.size(); ++i) {
        QAction* action = PopupMenuStatement->addAction(Phrases[i]);
        // Names run N1, N2, … from the phrase's position.
        action->setObjectName(u"N"_s + QString::number(i + 1));
        // The phrase is copied into the lambda, so each action sends its own text.
        const QString phrase = Phrases[i];
        connect(action, &QAction::triggered, this, [this, phrase] { SendPhrase(phrase); });
    }
}

void TFormChatMain::HidePaletteOnClick(QWidget* widget)
{
    // The window itself becomes the filter, so every watched widget's events pass through
    // eventFilter below.
    widget->installEventFilter(this);
}

bool TFormChatMain::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse press or focus change into a watched widget hides the palette.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        HideFacePalette();
    // The base filter returns false, so the event is never consumed and the widget still gets its
    // click or focus.
    return QWidget::eventFilter(watched, event);
}
