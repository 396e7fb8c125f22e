/*
 * Runs the wedding sign-in desk. reload reads the parties from SignInDesk into m_parties, rebuilds
 * the search index over them, and refreshes the counters and the list of parties not yet arrived.
 * Each search edit refills ListMatches with positions into m_parties (m_matches). Enter shows the
 * chosen party (m_shown), prefills the head count and lists its envelopes. Further Enters step
 * through people and amount to ButtonSignInClick, which writes through m_desk, reloads and returns
 * to the search. Walk-in mode (m_walkIn) reuses the same panel with name and side fields. An event
 * filter on the entry fields maps Enter, Esc, the arrows, F2 and F4, so the whole desk can be
 * worked from the keyboard.
 */
#include "guests/TFormSignIn.h"

#include "guests/CashLedger.h"
#include "guests/GuestCodes.h"
#include "guests/GuestEditors.h"
#include "guests/PinyinKeys.h"
#include "guests/SignInReport.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"
#include "widgets/NamedLabel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Type read from a step away: the desk's texts, the table larger still.
constexpr int kDeskPoints = 16;
constexpr int kSearchPoints = 22;
constexpr int kPartyPoints = 28;
constexpr int kTablePoints = 40;
// LabelArrived is drawn at kCounterPoints + 6, that is 26 pt, against 20 pt for the envelope
// total.
constexpr int kCounterPoints = 20;

// A label whose text the desk sets; its size comes from the window's style sheet.
QLabel* deskLabel(const QString& name, QWidget* parent)
{
    // The label is created with no text. Its object name is what the window's style sheet selects
    // on, so renaming it loses its font size.
    auto* label = NamedLabel(QString(), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// Builds the text of one match line. Example: 王芳, expecting 3 and with 2 arrived, gives "王芳（3 人）
// <table text>   已到 2 人". When the party expects 0, the count in brackets is left out.
QString partyLine(const SignInParty& party)
{
    QString line = party.name;
    if (party.expected > 0)
        line += u"（%1 人）"_s.arg(party.expected);
    line += u"   "_s + party.tableText();
    if (party.arrived())
        line += u"   已到 %1 人"_s.arg(party.arrivedPeople);
    if (party.walkIn)
        line += u"   临时来宾"_s;
    return line;
}

QString timeText(const QDateTime& at)
{
    // Shows the time only, in 24-hour form; the date is dropped.
    return at.toString(u"HH:mm"_s);
}

} // namespace

// m_desk is built on the same database with its default clock; setNow can replace it.
TFormSignIn::TFormSignIn(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(db), m_desk(db)
{
    setObjectName(u"TFormSignIn"_s);
    setWindowTitle(u"婚礼签到"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 720);
    buildLayout();
    // The skins size the type of edits, lists and buttons for ordinary windows; the desk is
    // read from a step away, so its own sheet sets the sizes over theirs.
    setStyleSheet(u"* { font-size: %1pt; } #EditSearch { font-size: %2pt; } "
                  u"#LabelArrived { font-size: %3pt; font-weight: bold; } "
                  u"#LabelEnvelopes { font-size: %4pt; font-weight: bold; } "
                  u"#LabelParty { font-size: %5pt; font-weight: bold; } "
                  u"#LabelTable { font-size: %6pt; font-weight: bold; } "
                  u"#LabelDietary, #LabelExpected { font-weight: bold; }"_s.arg(kDeskPoints)
                      .arg(kSearchPoints)
                      .arg(kCounterPoints + 6)
                      .arg(kCounterPoints)
                      .arg(kPartyPoints)
                      .arg(kTablePoints));
    // The transliterator takes the engine seconds to build: off the GUI thread, and the pinyin
    // keys join the search when it is there. Names and telephones are found at once.
    if (!PinyinKeys::Ready()) {
        QThread* warmUp = QThread::create(&PinyinKeys::WarmUp);
        // When the warm-up ends, rebuildIndex runs again with the pinyin keys included. Because
        // `this` is the receiver, the connection is dropped if the dialog is destroyed first.
        connect(warmUp, &QThread::finished, this, &TFormSignIn::rebuildIndex);
        // The thread object deletes itself once it has finished.
        connect(warmUp, &QThread::finished, warmUp, &QObject::deleteLater);
        warmUp->start();
    }
}

TFormSignIn::~TFormSignIn() = default;

// Swaps the desk for one that uses the given clock. Nothing is read again here, so the new clock
// takes effect from the next reload onward.
void TFormSignIn::setNow(SignInDesk::Now now)
{
    m_desk = SignInDesk(m_db, std::move(now));
}

QWidget* TFormSignIn::buildCounters()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    LabelArrived = deskLabel(u"LabelArrived"_s, bar);
    // The arrived count and the envelope total stay on one line each; only the sides text wraps,
    // and it takes the stretch between them.
    LabelArrived->setWordWrap(false);
    LabelSides = deskLabel(u"LabelSides"_s, bar);
    LabelEnvelopes = deskLabel(u"LabelEnvelopes"_s, bar);
    LabelEnvelopes->setWordWrap(false);
    LabelEnvelopes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(LabelArrived);
    row->addSpacing(24);
    row->addWidget(LabelSides, 1);
    row->addWidget(LabelEnvelopes);
    return bar;
}

QWidget* TFormSignIn::buildPartyPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(u"PanelParty"_s);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 0, 12, 0);
    LabelParty = deskLabel(u"LabelParty"_s, panel);
    LabelTable = deskLabel(u"LabelTable"_s, panel);
    LabelTable->setProperty("skinRole", u"accent"_s);
    LabelCompanions = deskLabel(u"LabelCompanions"_s, panel);
    LabelDietary = deskLabel(u"LabelDietary"_s, panel);
    LabelArrival = deskLabel(u"LabelArrival"_s, panel);
    for (QLabel* label : {LabelParty, LabelTable, LabelCompanions, LabelDietary, LabelArrival})
        column->addWidget(label);

    // The walk-in name and side fields are shown only by showWalkIn; showParty and clearParty hide
    // them.
    PanelWalkIn = new QWidget(panel);
    auto* walkIn = new QFormLayout(PanelWalkIn);
    walkIn->setContentsMargins(0, 0, 0, 0);
    EditWalkInName = NamedEdit(u"来宾姓名"_s, PanelWalkIn);
    EditWalkInName->setObjectName(u"EditWalkInName"_s);
    ComboSide = MakeCodeBox(GuestCodes::Sides(), u"ComboSide"_s, u"所属"_s, PanelWalkIn);
    walkIn->addRow(NamedLabel(u"来宾姓名："_s, PanelWalkIn), EditWalkInName);
    walkIn->addRow(NamedLabel(u"所属："_s, PanelWalkIn), ComboSide);
    column->addWidget(PanelWalkIn);

    auto* form = new QFormLayout();
    SpinPeople = new QSpinBox(panel);
    SpinPeople->setObjectName(u"SpinPeople"_s);
    SpinPeople->setAccessibleName(u"到场人数"_s);
    // The head count runs from 1 to 99. showParty enters at least 1 even for a party expecting 0.
    SpinPeople->setRange(1, 99);
    EditAmount = NamedEdit(u"红包金额"_s, panel);
    EditAmount->setObjectName(u"EditAmount"_s);
    EditAmount->setPlaceholderText(u"没有红包就空着"_s);
    EditGiver = NamedEdit(u"送礼人"_s, panel);
    EditGiver->setObjectName(u"EditGiver"_s);
    form->addRow(NamedLabel(u"到场人数："_s, panel), SpinPeople);
    form->addRow(NamedLabel(u"红包金额："_s, panel), EditAmount);
    form->addRow(NamedLabel(u"送礼人："_s, panel), EditGiver);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout();
    ButtonSignIn = NamedButton(u"签到 (Enter)"_s, u"签到"_s, panel);
    ButtonSignIn->setObjectName(u"ButtonSignIn"_s);
    ButtonCorrect = NamedButton(u"更正红包 (F4)"_s, u"更正红包"_s, panel);
    ButtonCorrect->setObjectName(u"ButtonCorrect"_s);
    ButtonTakeBack = NamedButton(u"撤销签到"_s, u"撤销签到"_s, panel);
    ButtonTakeBack->setObjectName(u"ButtonTakeBack"_s);
    for (QPushButton* button : {ButtonSignIn, ButtonCorrect, ButtonTakeBack})
        buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);

    column->addWidget(NamedLabel(u"本家红包（F4 更正金额）："_s, panel));
    ListEnvelopes = new QListWidget(panel);
    ListEnvelopes->setObjectName(u"ListEnvelopes"_s);
    ListEnvelopes->setAccessibleName(u"本家红包"_s);
    column->addWidget(ListEnvelopes, 1);
    return panel;
}

void TFormSignIn::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildCounters());

    EditSearch = NamedEdit(u"查找客人"_s, this);
    EditSearch->setObjectName(u"EditSearch"_s);
    EditSearch->setPlaceholderText(u"姓名、拼音首字母、电话后四位，或扫描请柬二维码"_s);
    layout->addWidget(EditSearch);

    auto* columns = new QHBoxLayout();
    ListMatches = new QListWidget(this);
    ListMatches->setObjectName(u"ListMatches"_s);
    ListMatches->setAccessibleName(u"找到的客人"_s);
    auto* expected = new QVBoxLayout();
    LabelExpected = deskLabel(u"LabelExpected"_s, this);
    ListExpected = new QListWidget(this);
    ListExpected->setObjectName(u"ListExpected"_s);
    ListExpected->setAccessibleName(u"尚未到场的客人"_s);
    expected->addWidget(LabelExpected);
    expected->addWidget(ListExpected, 1);
    columns->addWidget(ListMatches, 3);
    columns->addWidget(buildPartyPanel(), 4);
    columns->addLayout(expected, 2);
    layout->addLayout(columns, 1);

    auto* bottom = new QHBoxLayout();
    LabelStatus = deskLabel(u"LabelStatus"_s, this);
    ButtonWalkIn = NamedButton(u"临时来宾 (F2)"_s, u"临时来宾"_s, this);
    ButtonWalkIn->setObjectName(u"ButtonWalkIn"_s);
    ButtonPrint = NamedButton(u"打印签到表"_s, u"打印签到表"_s, this);
    ButtonPrint->setObjectName(u"ButtonPrint"_s);
    ButtonClose = NamedButton(u"关闭"_s, u"关闭"_s, this);
    ButtonClose->setObjectName(u"ButtonClose"_s);
    bottom->addWidget(LabelStatus, 1);
    for (QPushButton* button : {ButtonWalkIn, ButtonPrint, ButtonClose})
        bottom->addWidget(button);
    layout->addLayout(bottom);

    // Enter belongs to the field it is pressed in, never to a default button.
    for (QPushButton* button :
         {ButtonSignIn, ButtonCorrect, ButtonTakeBack, ButtonWalkIn, ButtonPrint, ButtonClose})
        button->setAutoDefault(false);
    // Only these widgets get the key handling in eventFilter. A new entry field has to be added
    // here to take part in the Enter and Esc flow.
    for (QWidget* field : std::initializer_list<QWidget*>{
             EditSearch, EditWalkInName, ComboSide, SpinPeople, EditAmount, EditGiver, ListMatches})
        field->installEventFilter(this);

    connect(EditSearch, &QLineEdit::textChanged, this, &TFormSignIn::EditSearchChanged);
    // Activating a match by double-click or Enter goes the same way as Enter in the search box.
    connect(ListMatches, &QListWidget::itemActivated, this, [this] { EditSearchReturn(); });
    connect(ButtonSignIn, &QPushButton::clicked, this, &TFormSignIn::ButtonSignInClick);
    connect(ButtonWalkIn, &QPushButton::clicked, this, &TFormSignIn::ButtonWalkInClick);
    connect(ButtonCorrect, &QPushButton::clicked, this, &TFormSignIn::ButtonCorrectClick);
    connect(ButtonTakeBack, &QPushButton::clicked, this, &TFormSignIn::ButtonTakeBackClick);
    connect(ButtonPrint, &QPushButton::clicked, this, &TFormSignIn::ButtonPrintClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
    // F2 and F4 work anywhere in the window. eventFilter catches them too, for the case where the
    // window is not the active one.
    auto* walkInKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(walkInKey, &QShortcut::activated, this, &TFormSignIn::ButtonWalkInClick);
    auto* correctKey = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(correctKey, &QShortcut::activated, this, &TFormSignIn::ButtonCorrectClick);
}

// Reads everything, then empties the party panel and puts the focus in the search with the opening
// hint.
void TFormSignIn::Prepare()
{
    reload();
    backToSearch(u"请输入客人姓名、拼音首字母或电话后四位，回车确认"_s);
}

void TFormSignIn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class has shown the window, so each opening starts in the search
    // box.
    EditSearch->setFocus();
}

void TFormSignIn::reload()
{
    // If the read fails, the parties are cleared, so the index and counters show an empty desk
    // instead of stale data.
    if (!RunGuarded([&] { m_parties = m_desk.parties(); }))
        m_parties.clear();
    rebuildIndex();
    showCounts();
    fillExpected();
}

void TFormSignIn::rebuildIndex()
{
    // The index is built over m_parties by position and includes pinyin keys only once they are
    // ready. The search is rerun at once because the old match positions may no longer point at
    // the same parties.
    m_index = std::make_unique<SignInIndex>(m_parties, PinyinKeys::Ready());
    EditSearchChanged();
}

void TFormSignIn::showCounts()
{
    SignInCounts counts;
    RunGuarded([&] { counts = SignInDesk::countsOf(m_parties, m_db); });
    LabelArrived->setText(counts.arrivedText());
    QString sides = counts.sidesText();
    if (counts.walkIns > 0)
        sides += u" · 临时来宾 %1 家"_s.arg(counts.walkIns);
    LabelSides->setText(sides);
    LabelEnvelopes->setText(counts.envelopeText());
}

void TFormSignIn::fillExpected()
{
    ListExpected->clear();
    int parties = 0;
    int people = 0;
    for (const SignInParty& party : std::as_const(m_parties)) {
        // Parties already arrived, and those expecting nobody, are left out. Example: parties
        // expecting 2, 3 and 0, with the first one arrived, give "尚未到场：1 家 3 人".
        if (party.arrived() || party.expected == 0)
            continue;
        ListExpected->addItem(party.name + u"（%1 人）"_s.arg(party.expected));
        ++parties;
        people += party.expected;
    }
    LabelExpected->setText(u"尚未到场：%1 家 %2 人"_s.arg(parties).arg(people));
}

void TFormSignIn::EditSearchChanged()
{
    // m_index stays null until the first rebuildIndex, so an edit arriving before that is ignored.
    if (!m_index)
        return;
    ListMatches->clear();
    // m_matches holds positions into m_parties; row n of ListMatches belongs to m_matches[n].
    m_matches = m_index->match(EditSearch->text());
    for (int position : std::as_const(m_matches))
        ListMatches->addItem(partyLine(m_parties.at(position)));
    if (!m_matches.isEmpty())
        ListMatches->setCurrentRow(0);
}

void TFormSignIn::moveSelection(int step)
{
    if (ListMatches->count() == 0)
        return;
    // qBound keeps the row inside the list. Up at row 0 stays at 0, and Down with no current row
    // (-1) goes to row 0.
    const int row = qBound(0, ListMatches->currentRow() + step, ListMatches->count() - 1);
    ListMatches->setCurrentRow(row);
}

void TFormSignIn::EditSearchReturn()
{
    const int row = ListMatches->currentRow();
    // With no usable match, the status line either asks for a name or, when text was typed, points
    // to F2 for a walk-in.
    if (row < 0 || row >= m_matches.size()) {
        LabelStatus->setText(EditSearch->text().trimmed().isEmpty()
                                 ? u"请输入客人姓名"_s
                                 : u"没有找到这位客人；临时来宾请按 F2"_s);
        return;
    }
    showParty(m_matches.at(row));
}

const SignInParty* TFormSignIn::shownParty() const
{
    // m_shown is -1 when no party is shown; the range check also turns a position past the end
    // into nullptr.
    return m_shown >= 0 && m_shown < m_parties.size() ? &m_parties.at(m_shown) : nullptr;
}

void TFormSignIn::showParty(int position)
{
    m_walkIn = false;
    m_shown = position;
    const SignInParty& party = m_parties.at(position);
    PanelWalkIn->hide();
    LabelParty->setText(party.name + (party.walkIn ? u"（临时来宾）"_s : QString()));
    LabelTable->setText(party.tableText());
    LabelCompanions->setText(
        party.companions.isEmpty() ? u"同行：无"_s : u"同行："_s + party.companions.join(u"、"_s));
    LabelDietary->setText(party.dietary.isEmpty() ? QString() : u"饮食要求："_s + party.dietary);
    LabelArrival->setText(
        party.arrived()
            ? u"%1 已签到 %2 人"_s.arg(timeText(party.arrivedAt)).arg(party.arrivedPeople)
            : u"应到 %1 人"_s.arg(party.expected));
    // An arrived party shows the people already recorded for it. Otherwise the expected count is
    // used, raised to 1 when it is 0.
    SpinPeople->setValue(party.arrived() ? party.arrivedPeople : qMax(party.expected, 1));
    EditAmount->clear();
    EditGiver->clear();
    // The party name as placeholder is what amountTyped uses as the giver's name when the giver
    // field is left empty.
    EditGiver->setPlaceholderText(party.name);
    fillEnvelopes();
    // The screen reader hears who it is and where the party sits as the focus moves on.
    const QString heard = party.name + u"，"_s + party.tableText() +
                          (party.dietary.isEmpty() ? QString() : u"，饮食要求："_s + party.dietary);
    SpinPeople->setAccessibleDescription(heard);
    // The head count gets focus with its text selected, so a typed number replaces the prefilled
    // one.
    SpinPeople->setFocus();
    SpinPeople->selectAll();
    LabelStatus->setText(u"确认人数和红包金额后按回车签到，Esc 返回查找"_s);
}

void TFormSignIn::fillEnvelopes()
{
    ListEnvelopes->clear();
    const SignInParty* party = shownParty();
    if (!party)
        return;
    QList<EnvelopeEntry> entries;
    RunGuarded([&] { entries = m_desk.envelopesOf(party->id); });
    for (const EnvelopeEntry& entry : std::as_const(entries)) {
        auto* item = new QListWidgetItem(
            u"%1  %2  %3 元"_s.arg(timeText(entry.at), entry.giver, entry.amount.formatted(2)),
            ListEnvelopes);
        item->setData(Qt::UserRole, entry.cashId);
    }
    // The last listed envelope becomes current, so F4 corrects it unless another one is chosen.
    if (ListEnvelopes->count() > 0)
        ListEnvelopes->setCurrentRow(ListEnvelopes->count() - 1);
}

void TFormSignIn::ButtonWalkInClick()
{
    showWalkIn();
}

void TFormSignIn::showWalkIn()
{
    m_walkIn = true;
    // m_shown = -1 makes shownParty return nullptr while in walk-in mode.
    m_shown = -1;
    ListEnvelopes->clear();
    PanelWalkIn->show();
    LabelParty->setText(u"临时来宾"_s);
    LabelTable->setText(u"未安排座位"_s);
    LabelCompanions->setText(u"不在名单上的客人，签到后记入客人名单，请新人之后安排"_s);
    LabelDietary->clear();
    LabelArrival->clear();
    const QString typed = EditSearch->text().trimmed();
    // Text that SignInIndex::ScannedToken accepts is a scanned invitation, not a name, so the name
    // field starts empty in that case.
    EditWalkInName->setText(SignInIndex::ScannedToken(typed) ? QString() : typed);
    // The side of the last walk-in signed in is preselected; m_lastSide changes only after a
    // sign-in succeeds.
    ComboSide->setCurrentIndex(GuestCodes::IndexOf(GuestCodes::Sides(), m_lastSide));
    SpinPeople->setValue(1);
    EditAmount->clear();
    EditGiver->clear();
    EditGiver->setPlaceholderText(QString());
    SpinPeople->setAccessibleDescription(QString());
    (EditWalkInName->text().isEmpty() ? static_cast<QWidget*>(EditWalkInName)
                                      : static_cast<QWidget*>(SpinPeople))
        ->setFocus();
    // The number typed replaces the 1 shown.
    SpinPeople->selectAll();
    LabelStatus->setText(u"输入姓名、人数和所属，回车签到"_s);
}

// Returns true when the sign-in may go on. An empty amount means no envelope and returns true. A
// value that does not parse, or is not above zero, warns, refocuses the amount and returns false.
// Otherwise the envelope is built, and an existing gift under the same giver name needs a yes to
// go on. A failed lookup also returns false.
bool TFormSignIn::amountTyped(std::optional<Envelope>& envelope)
{
    envelope.reset();
    const QString text = EditAmount->text().trimmed();
    if (text.isEmpty())
        return true;
    const auto amount = Money::parse(text);
    if (!amount || *amount <= Money()) {
        ShowWarning(u"请输入正确的红包金额"_s);
        EditAmount->setFocus();
        EditAmount->selectAll();
        return false;
    }
    envelope = Envelope{EditGiver->text().trimmed(), *amount};
    // A second gift under one name is asked about, as the ledger window asks.
    const QString giver =
        envelope->giver.isEmpty() ? EditGiver->placeholderText() : envelope->giver;
    int others = 0;
    // With neither a typed giver nor a placeholder, the duplicate check is skipped and the count
    // stays 0.
    if (!giver.isEmpty() &&
        !RunGuarded([&] { others = CashLedger(m_db).countOtherGifts(giver, std::nullopt); }))
        return false;
    return others == 0 || AskYesNo(u"Velamo"_s, CashLedger::duplicateQuestion(giver));
}

void TFormSignIn::ButtonSignInClick()
{
    std::optional<Envelope> envelope;
    if (m_walkIn) {
        const WalkIn walkIn{EditWalkInName->text().trimmed(), SpinPeople->value(),
                            ChosenCode(ComboSide)};
        // An empty name stops the sign-in before the amount is even checked.
        if (walkIn.name.isEmpty()) {
            ShowInfo(u"嘉宾姓名不能为空"_s);
            EditWalkInName->setFocus();
            return;
        }
        // The walk-in's name becomes the placeholder, so amountTyped checks duplicate gifts under
        // it when no giver was typed.
        EditGiver->setPlaceholderText(walkIn.name);
        if (!amountTyped(envelope))
            return;
        if (!RunGuarded([&] { m_desk.signInWalkIn(walkIn, envelope); }))
            return;
        // The side is remembered for the next walk-in only after the write has succeeded.
        m_lastSide = walkIn.flag;
        reload();
        backToSearch(u"临时来宾 %1 已签到 %2 人"_s.arg(walkIn.name).arg(walkIn.people) +
                     (envelope ? u"，红包 %1 元"_s.arg(envelope->amount.formatted(2)) : QString()));
        return;
    }
    const SignInParty* party = shownParty();
    if (!party) {
        EditSearch->setFocus();
        return;
    }
    if (!amountTyped(envelope))
        return;
    // The name and table are copied before reload, because reload replaces m_parties and `party`
    // would then point into the old list.
    const QString name = party->name;
    const QString table = party->tableText();
    const int people = SpinPeople->value();
    if (!RunGuarded([&] { m_desk.signIn(party->id, people, envelope); }))
        return;
    reload();
    backToSearch(u"%1 已签到 %2 人，%3"_s.arg(name).arg(people).arg(table) +
                 (envelope ? u"，红包 %1 元"_s.arg(envelope->amount.formatted(2)) : QString()));
}

void TFormSignIn::ButtonCorrectClick()
{
    QListWidgetItem* item = ListEnvelopes->currentItem();
    if (!item) {
        ShowInfo(u"请先找到这家客人，再选择要更正的红包"_s);
        return;
    }
    const qint64 cashId = item->data(Qt::UserRole).toLongLong();
    const QString answer =
        AskText(u"更正红包金额"_s, u"正确的金额（原金额留作记录）："_s, QString());
    // A cancelled or blank answer changes nothing.
    if (answer.trimmed().isEmpty())
        return;
    const auto amount = Money::parse(answer.trimmed());
    if (!amount || *amount <= Money()) {
        ShowWarning(u"请输入正确的红包金额"_s);
        return;
    }
    if (!RunGuarded([&] { m_desk.correctEnvelope(cashId, *amount); }))
        return;
    // The shown party's id is taken before reload, and m_shown is then moved to that party's
    // position in the new list, so its envelopes can be listed again.
    const qint64 partyId = shownParty() ? shownParty()->id : 0;
    reload();
    for (int position = 0; position < m_parties.size(); ++position) {
        if (m_parties.at(position).id == partyId)
            m_shown = position;
    }
    fillEnvelopes();
    showCounts();
    LabelStatus->setText(u"红包金额已更正为 %1 元，原金额留作记录"_s.arg(amount->formatted(2)));
}

void TFormSignIn::ButtonTakeBackClick()
{
    const SignInParty* party = shownParty();
    if (!party || !party->arrived()) {
        ShowInfo(u"这家客人还没有签到"_s);
        return;
    }
    const QString name = party->name;
    // Only the arrival is undone; envelopes already recorded stay, as the question tells the user.
    if (!AskYesNo(u"Velamo"_s, u"是否撤销“%1”的签到？红包不受影响。"_s.arg(name)))
        return;
    if (!RunGuarded([&] { m_desk.takeBack(party->id); }))
        return;
    reload();
    backToSearch(u"已撤销 %1 的签到"_s.arg(name));
}

void TFormSignIn::ButtonPrintClick()
{
    RunGuarded([&] { SignInReport::preview(m_db, this); });
    // After the preview, the focus goes back to the search, whether or not printing succeeded.
    EditSearch->setFocus();
}

// Resets both the party mode and the walk-in mode, and leaves no party shown.
void TFormSignIn::clearParty()
{
    m_shown = -1;
    m_walkIn = false;
    PanelWalkIn->hide();
    for (QLabel* label : {LabelParty, LabelTable, LabelCompanions, LabelDietary, LabelArrival})
        label->clear();
    EditAmount->clear();
    EditGiver->clear();
    EditGiver->setPlaceholderText(QString());
    SpinPeople->setValue(1);
    SpinPeople->setAccessibleDescription(QString());
    ListEnvelopes->clear();
}

void TFormSignIn::backToSearch(const QString& status)
{
    clearParty();
    EditSearch->clear();
    LabelStatus->setText(status);
    // What the desk helper hears when the focus is back at the search: the last step and the
    // counters.
    EditSearch->setAccessibleDescription(status + u"；"_s + LabelArrived->text());
    EditSearch->setFocus();
}

bool TFormSignIn::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled here; every other event goes to QDialog.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // F2 and F4 are shortcuts of the window; while the window is not the active one (a screen
    // reader's or an input method's window on top) they arrive here as plain keys.
    if (key == Qt::Key_F2 || key == Qt::Key_F4) {
        key == Qt::Key_F2 ? ButtonWalkInClick() : ButtonCorrectClick();
        return true;
    }
    // In the search box and the match list, the arrows move the match selection while the typing
    // focus stays where it is, and Enter opens the chosen match. Esc clears the search only when
    // there is text; with an empty search it is passed on as usual.
    if (watched == EditSearch || watched == ListMatches) {
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveSelection(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
        if (enter) {
            EditSearchReturn();
            return true;
        }
        if (key == Qt::Key_Escape && !EditSearch->text().isEmpty()) {
            EditSearch->clear();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (enter) {
        // People, then the amount, then the sign-in; the giver may be left as it is.
        if (watched == EditWalkInName || watched == ComboSide)
            SpinPeople->setFocus();
        else if (watched == SpinPeople)
            EditAmount->setFocus();
        else
            ButtonSignInClick();
        return true;
    }
    // Esc in a panel field drops any amount or giver typed so far and goes back to the search.
    if (key == Qt::Key_Escape) {
        backToSearch(u"已返回查找"_s);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
