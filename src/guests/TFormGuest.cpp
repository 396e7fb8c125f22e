/*
 * A guest-editing window for the GUEST table, built on RecordWindow. It has an input panel bound
 * to the table's columns and a companion bar that, while a guest is being inserted, opens up to
 * three extra rows saved as further guests. Its command bar holds import, export, seating rules,
 * reply fetching and the attendance counters, and its grid adds a reply column read from the
 * invitations. The hooks insertStarted, checkBeforeSave, saveExtras, stateApplied and deleteRecord
 * carry the guest-specific steps: companions are checked with the guest and added in the same
 * save, edits mark older online replies, and deletion removes seating rules. m_lastSide and
 * m_lastRelation carry presets between inserts until Prepare resets them.
 */
#include "guests/TFormGuest.h"

#include "guests/GuestEditors.h"
#include "guests/GuestFilter.h"
#include "guests/GuestReports.h"
#include "guests/GuestSpreadsheet.h"
#include "guests/Invitations.h"
#include "guests/ReplyApply.h"
#include "guests/SeatingRules.h"
#include "guests/SpreadsheetFiles.h"
#include "guests/TFormGuestImport.h"
#include "guests/TFormGuestRules.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedLabel.h"
#include "widgets/ReportPreview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// Fixed height of each companion row.
constexpr int kCompanionRowHeight = 32;
// Upper bound of the 人数 box.
constexpr int kMostPeople = 99; // 人数 of one row

QLineEdit* lineEdit(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    return edit;
}

// The bold 14-pixel 宋体 label used for both attendance counters.
QLabel* counterLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font(u"宋体"_s);
    font.setPixelSize(14);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QString counterText(const QString& title, int count)
{
    // e.g. ("赴约人数：", 12) gives "赴约人数：12人".
    return title + QString::number(count) + u"人"_s;
}

} // namespace

TFormGuest::TFormGuest(QSqlDatabase db, QWidget* parent)
    : RecordWindow(std::move(db), u"GUEST"_s, parent)
{
    setObjectName(u"FormGuest"_s);
    setWindowTitle(u"客人管理"_s);
    resize(862, 615);
    setBanner(u"客人管理"_s, u"拟制邀请客人名单，不会错过任何客人。"_s);
    buildInputPanel();
    // Must follow buildInputPanel: the companion rows copy the maximum lengths of EditTel and
    // EditEmail.
    buildCompanionPanel();
    buildCommandBar();
    setupGrid();
}

void TFormGuest::buildInputPanel()
{
    QWidget* panel = inputPanel();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 6, 12, 0);
    EditName = lineEdit(u"EditName"_s, u"嘉宾姓名"_s, panel);
    ComboFlag = MakeCodeBox(GuestCodes::Sides(), u"ComboFlag"_s, u"所属"_s, panel);
    ComboRelation = MakeCodeBox(GuestCodes::Relations(), u"ComboRelation"_s, u"关系"_s, panel);
    ComboCome = MakeCodeBox(GuestCodes::Attendances(), u"ComboCome"_s, u"是否参加"_s, panel);
    SpinPeople = new QSpinBox(panel);
    SpinPeople->setObjectName(u"SpinPeople"_s);
    SpinPeople->setAccessibleName(u"人数"_s);
    SpinPeople->setRange(1, kMostPeople);
    SpinPeople->setToolTip(u"这一行客人坐几个座位（随行人员另外登记时，每人各占一行）"_s);
    EditTel = lineEdit(u"EditTel"_s, u"电话"_s, panel);
    EditEmail = lineEdit(u"EditEmail"_s, u"Email"_s, panel);
    const std::pair<QString, QWidget*> fields[] = {
        {u"嘉宾姓名："_s, EditName},  {u"所属："_s, ComboFlag},  {u"关系："_s, ComboRelation},
        {u"是否参加："_s, ComboCome}, {u"人数："_s, SpinPeople}, {u"电话："_s, EditTel},
        {u"Email："_s, EditEmail}};
    // Four fields to a grid row. Field i puts its label at row i/4, column (i%4)*2, and its editor
    // in the next column; e.g. i=5 (电话) goes to row 1, label column 2, editor column 3.
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(NamedLabel(fields[i].first, panel), i / 4, (i % 4) * 2, Qt::AlignRight);
        grid->addWidget(fields[i].second, i / 4, (i % 4) * 2 + 1);
    }
    for (int column : {1, 3, 5, 7})
        grid->setColumnStretch(column, 1);
    bindName(EditName, u"NAME"_s, u"嘉宾姓名不能为空"_s);
    bindCode(ComboFlag, u"FLAG"_s);
    bindCode(ComboRelation, u"RELATION"_s);
    bindCode(ComboCome, u"COME"_s);
    bindText(EditTel, u"TEL"_s);
    bindText(EditEmail, u"EMAIL"_s);
    // The box shows the seats the row takes; a stored 0 (a companion's row, an older guest)
    // stays 0 unless the number is changed.
    bindField(
        u"PEOPLE"_s,
        [this](const QVariant& value) {
            // The raw stored value is kept so the writer can tell an unchanged box from a change.
            m_loadedPeople = value.toInt();
            SpinPeople->setValue(GuestCodes::SeatsOfRow(m_loadedPeople));
        },
        [this] {
            const int shown = SpinPeople->value();
            return QVariant(shown == GuestCodes::SeatsOfRow(m_loadedPeople) ? m_loadedPeople
                                                                            : shown);
        });

    PanelCompanionBar = new QWidget(panel);
    PanelCompanionBar->setObjectName(u"PanelCompanionBar"_s);
    auto* bar = new QHBoxLayout(PanelCompanionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(NamedLabel(u"随行人员："_s, PanelCompanionBar));
    const QString boxNames[] = {u"CheckBoxLove"_s, u"CheckBoxSon"_s, u"CheckBoxFriend"_s};
    // Pointers to the members, so the loop sets both the named boxes and the m_companions rows.
    QCheckBox** boxes[] = {&CheckBoxLove, &CheckBoxSon, &CheckBoxFriend};
    for (int i = 0; i < 3; ++i) {
        // companionRow looks rows up by int(companion), so kCompanions[i] must convert to i for
        // the box and its row to agree.
        const Companion companion = kCompanions[i];
        auto* box = new QCheckBox(CompanionCaption(companion), PanelCompanionBar);
        box->setObjectName(boxNames[i]);
        box->setAccessibleName(box->text());
        bar->addWidget(box);
        *boxes[i] = box;
        m_companions[i].box = box;
        connect(box, &QCheckBox::clicked, this,
                [this, companion] { CheckBoxLoveClick(companion); });
    }
    bar->addStretch(1);
    grid->addWidget(PanelCompanionBar, 2, 0, 1, 6);
}

void TFormGuest::buildCompanionPanel()
{
    PanelCompanions = new QWidget(this);
    PanelCompanions->setObjectName(u"PanelCompanions"_s);
    auto* column = new QVBoxLayout(PanelCompanions);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    const QString prefixes[] = {u"Love"_s, u"Son"_s, u"Friend"_s};
    for (int i = 0; i < 3; ++i) {
        CompanionRow& row = m_companions[i];
        const QString who = CompanionCaption(kCompanions[i]);
        row.row = new QWidget(PanelCompanions);
        row.row->setObjectName(u"PanelCompanion"_s + prefixes[i]);
        row.row->setFixedHeight(kCompanionRowHeight);
        auto* line = new QHBoxLayout(row.row);
        line->setContentsMargins(0, 2, 0, 2);
        row.name = lineEdit(u"EditName"_s + prefixes[i], who + u"姓名"_s, row.row);
        row.side = MakeCodeBox(GuestCodes::Sides(), u"ComboFlag"_s + prefixes[i], who + u"所属"_s,
                               row.row);
        row.relation = MakeCodeBox(GuestCodes::Relations(), u"ComboRelation"_s + prefixes[i],
                                   who + u"关系"_s, row.row);
        row.come = MakeCodeBox(GuestCodes::Attendances(), u"ComboCome"_s + prefixes[i],
                               who + u"是否参加"_s, row.row);
        row.tel = lineEdit(u"EditTel"_s + prefixes[i], who + u"电话"_s, row.row);
        row.email = lineEdit(u"EditEmail"_s + prefixes[i], who + u"Email"_s, row.row);
        // The limits are copied from the main edits as they stand at this point.
        row.tel->setMaxLength(EditTel->maxLength());
        row.email->setMaxLength(EditEmail->maxLength());
        const std::pair<QString, QWidget*> fields[] = {
            {u"姓名："_s, row.name},     {u"所属："_s, row.side}, {u"关系："_s, row.relation},
            {u"是否参加："_s, row.come}, {u"电话："_s, row.tel},  {u"Email："_s, row.email}};
        // Names and addresses get the room; the drop-downs only need their longest text.
        for (const auto& [text, editor] : fields) {
            line->addWidget(NamedLabel(text, row.row));
            // Line edits stretch 3 and drop-downs 2.
            line->addWidget(editor, qobject_cast<QLineEdit*>(editor) ? 3 : 2);
        }
        column->addWidget(row.row);
    }
    addPanelBelowInput(PanelCompanions);
}

void TFormGuest::buildCommandBar()
{
    auto* importButton = new QPushButton(u"导入"_s, this);
    importButton->setObjectName(u"ButtonImport"_s);
    auto* exportButton = new QPushButton(u"导出"_s, this);
    exportButton->setObjectName(u"ButtonExport"_s);
    for (QPushButton* button : {importButton, exportButton}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
        addToCommandBar(button);
    }
    importButton->setToolTip(u"从 Excel（.xlsx）或 CSV 文件导入客人"_s);
    exportButton->setToolTip(u"把客人名单导出为 Excel（.xlsx）或 CSV 文件"_s);
    connect(importButton, &QPushButton::clicked, this, &TFormGuest::ImportClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormGuest::ExportClick);
    auto* rulesButton = new QPushButton(u"座位规则"_s, this);
    rulesButton->setObjectName(u"ButtonRules"_s);
    rulesButton->setAccessibleName(rulesButton->text());
    rulesButton->setAutoDefault(false);
    rulesButton->setToolTip(u"这位客人必须、最好、最好不或不能和谁同桌"_s);
    addToCommandBar(rulesButton);
    connect(rulesButton, &QPushButton::clicked, this, &TFormGuest::RulesClick);
    ButtonReplies = new QPushButton(u"收取回复"_s, this);
    ButtonReplies->setObjectName(u"ButtonReplies"_s);
    ButtonReplies->setAccessibleName(ButtonReplies->text());
    ButtonReplies->setAutoDefault(false);
    ButtonReplies->setToolTip(u"收取客人在电子请柬上的回复"_s);
    // Hidden until SetReplyFetch gives a fetch function.
    ButtonReplies->hide();
    addToCommandBar(ButtonReplies);
    connect(ButtonReplies, &QPushButton::clicked, this, &TFormGuest::FetchRepliesClick);
    LabelReplies = new QLabel(this);
    LabelReplies->setObjectName(u"LabelReplies"_s);
    addToCommandBar(LabelReplies);
    LabelComing = counterLabel(u"LabelComing"_s, this);
    LabelUndecided = counterLabel(u"LabelUndecided"_s, this);
    addToCommandBar(LabelComing);
    addToCommandBar(LabelUndecided);
}

void TFormGuest::setupGrid()
{
    model()->addColumn(u"嘉宾姓名"_s, u"NAME"_s);
    model()->addColumn(u"所属"_s, u"FLAG"_s,
                       [](const QVariant& v) { return GuestCodes::SideText(v); });
    model()->addColumn(u"关系"_s, u"RELATION"_s,
                       [](const QVariant& v) { return GuestCodes::RelationText(v); });
    model()->addColumn(u"是否参加"_s, u"COME"_s,
                       [](const QVariant& v) { return GuestCodes::AttendanceText(v); });
    model()->addColumn(u"人数"_s, u"PEOPLE"_s, [](const QVariant& v) {
        return QString::number(GuestCodes::SeatsOfRow(v.toInt()));
    });
    model()->addColumn(u"电话"_s, u"TEL"_s);
    model()->addColumn(u"Email"_s, u"EMAIL"_s);
    // What became of the party's invitation, with its time; read with the list.
    model()->addColumn(u"回复"_s, u"ID"_s,
                       [this](const QVariant& id) { return m_replyTexts.value(id.toLongLong()); });
    // Filters on the side, relation and attendance columns.
    InstallCodeFilters(grid(), {1, 2, 3});
    // The side and the attendance are two-character codes and 人数 a small number: their columns
    // are as wide as their titles and filter arrows, and the names, numbers and addresses share the
    // rest.
    QHeaderView* header = grid()->horizontalHeader();
    for (int column : {1, 3, 4}) {
        const QString title = model()->headerData(column, Qt::Horizontal).toString();
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        // e.g. the title's advance width plus 48 pixels for the filter arrow and padding; the
        // relation column keeps the default mode.
        header->resizeSection(column, header->fontMetrics().horizontalAdvance(title) + 48);
    }
}

void TFormGuest::Prepare()
{
    // A fresh opening forgets the presets. FetchRepliesClick and ImportClick call
    // RecordWindow::Prepare directly to keep them.
    m_lastSide = -1;
    m_lastRelation = -1;
    RecordWindow::Prepare();
}

TFormGuest::CompanionRow& TFormGuest::companionRow(Companion companion)
{
    return m_companions[int(companion)];
}

void TFormGuest::insertStarted()
{
    // The side and relation of the last new guest preset the next one.
    if (m_lastSide >= 0)
        ComboFlag->setCurrentIndex(m_lastSide);
    if (m_lastRelation >= 0)
        ComboRelation->setCurrentIndex(m_lastRelation);
}

void TFormGuest::CheckBoxLoveClick(Companion companion)
{
    CompanionRow& clicked = companionRow(companion);
    // Ticking needs the guest's name first; otherwise the box is unticked again and focus goes to
    // the name.
    if (clicked.box->isChecked() && EditName->text().isEmpty()) {
        ShowInfo(u"请先输入嘉宾姓名！"_s);
        clicked.box->setChecked(false);
        EditName->setFocus();
        return;
    }
    // Every unticked row is cleared, not only the clicked one.
    for (CompanionRow& row : m_companions) {
        if (!row.box->isChecked())
            clearCompanion(row);
    }
    layoutCompanions();
    // Only a newly ticked row with an empty name is filled: a default name built from the guest's
    // name, and the guest's side, relation and attendance where each is chosen. A row that already
    // has a name keeps its fields.
    if (!clicked.box->isChecked() || !clicked.name->text().trimmed().isEmpty())
        return;
    clicked.name->setText(CompanionDefaultName(EditName->text(), companion));
    const std::pair<QComboBox*, QComboBox*> presets[] = {
        {ComboFlag, clicked.side}, {ComboRelation, clicked.relation}, {ComboCome, clicked.come}};
    for (const auto& [guestBox, companionBox] : presets) {
        if (guestBox->currentIndex() >= 0)
            companionBox->setCurrentIndex(guestBox->currentIndex());
    }
}

void TFormGuest::clearCompanion(CompanionRow& row)
{
    for (QLineEdit* edit : {row.name, row.tel, row.email})
        edit->clear();
    for (QComboBox* box : {row.side, row.relation, row.come})
        box->setCurrentIndex(-1);
}

void TFormGuest::resetCompanions()
{
    for (CompanionRow& row : m_companions) {
        row.box->setChecked(false);
        clearCompanion(row);
    }
    layoutCompanions();
}

void TFormGuest::layoutCompanions()
{
    int open = 0;
    for (CompanionRow& row : m_companions) {
        row.row->setVisible(row.box->isChecked());
        open += row.box->isChecked() ? 1 : 0;
    }
    // Shown only while inserting with at least one box ticked.
    PanelCompanions->setVisible(state() == State::Insert && open > 0);
}

Guest TFormGuest::companionFields(const CompanionRow& row) const
{
    return MakeGuest(row.name->text(), ChosenCode(row.side), ChosenCode(row.relation),
                     ChosenCode(row.come), row.tel->text(), row.email->text());
}

QList<std::pair<Companion, Guest>> TFormGuest::openCompanions() const
{
    QList<std::pair<Companion, Guest>> open;
    for (int i = 0; i < 3; ++i) {
        // Outside insertion the list is empty, so an edit never checks or adds companions.
        if (state() == State::Insert && m_companions[i].box->isChecked())
            open.append({kCompanions[i], companionFields(m_companions[i])});
    }
    return open;
}

bool TFormGuest::checkBeforeSave()
{
    const Guest guest = MakeGuest(EditName->text());
    const auto failure = CheckGuest(guest, state() == State::Insert, openCompanions());
    if (!failure)
        return true;
    ShowInfo(failure->message);
    // Focus goes to the failing companion's name, or else to the guest's.
    if (failure->companion)
        companionRow(*failure->companion).name->setFocus();
    else
        EditName->setFocus();
    return false;
}

void TFormGuest::saveExtras(const QSqlDatabase& db, qint64 id)
{
    if (state() != State::Insert) {
        // A guest's online reply older than this edit must not undo it.
        ReplyApply::MarkEdited(db, id, QDateTime::currentDateTimeUtc());
        return;
    }
    // The indices preset the next insert through insertStarted.
    m_lastSide = ComboFlag->currentIndex();
    m_lastRelation = ComboRelation->currentIndex();
    QList<Guest> companions;
    for (const auto& [companion, fields] : openCompanions())
        companions.append(fields);
    // Inside the save's transaction: a companion the table refuses takes the guest back too.
    GuestStore(db).addCompanions(companions);
}

void TFormGuest::stateApplied()
{
    // Companions are reset on every state change; counters and reply texts are re-read only when
    // not editing.
    resetCompanions();
    PanelCompanionBar->setVisible(state() == State::Insert);
    if (!isEditing()) {
        recount();
        loadReplyTexts();
    }
    RefreshCodeFilters(grid());
}

void TFormGuest::loadReplyTexts()
{
    RunGuarded([this] {
        m_replyTexts.clear();
        const auto states = Invitations::ReplyStates(database());
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            const QString time = Invitations::ReplyStateTime(*it);
            // The reply text, followed by two spaces and the time when there is one.
            m_replyTexts.insert(it.key(), Invitations::ReplyStateText(*it) +
                                              (time.isEmpty() ? QString() : u"  "_s + time));
        }
    });
}

void TFormGuest::recount()
{
    RunGuarded([this] {
        const GuestStore store(database());
        // Both counters sum seats through the store, by attendance code.
        LabelComing->setText(
            counterText(u"赴约人数："_s, store.seatsWithAttendance(GuestCodes::kComing)));
        LabelUndecided->setText(
            counterText(u"待定人数："_s, store.seatsWithAttendance(GuestCodes::kUndecided)));
    });
}

void TFormGuest::print()
{
    RunGuarded([this] { ShowReportPreview(GuestListReport::render(database()), this); });
}

void TFormGuest::deleteRecord(const QSqlDatabase& db, qint64 id)
{
    RecordWindow::deleteRecord(db, id);
    // A later guest may take the id again; he must not inherit the rules.
    SeatingRules::RemoveRulesOf(db, id);
}

void TFormGuest::RulesClick()
{
    const std::optional<qint64> guest = currentId();
    // Needs a selected guest and no edit in progress; the dialog opens only if loading that guest
    // succeeds.
    if (!guest || isEditing())
        return;
    TFormGuestRules rules(database(), this);
    if (RunGuarded([&] { rules.SetGuest(*guest); }))
        rules.exec();
}

void TFormGuest::SetReplyFetch(std::function<QString(QWidget*)> fetch)
{
    m_fetchReplies = std::move(fetch);
    // An empty function hides the button.
    ButtonReplies->setVisible(bool(m_fetchReplies));
}

void TFormGuest::FetchRepliesClick()
{
    if (!m_fetchReplies || isEditing())
        return;
    // The fetch's returned text is shown beside the buttons.
    LabelReplies->setText(m_fetchReplies(this));
    // Counters, codes and the list show what the replies changed.
    RecordWindow::Prepare();
}

void TFormGuest::ExportClick()
{
    SpreadsheetTable table;
    if (RunGuarded([&] { table = GuestSpreadsheet::GuestTable(database()); }))
        ExportSpreadsheet(this, table, u"客人名单"_s);
}

void TFormGuest::ImportClick()
{
    const QString path = AskSpreadsheetPath(this, false, QString());
    if (path.isEmpty())
        return;
    GuestImportPlan plan;
    try {
        if (!RunGuarded([&] {
                plan = GuestSpreadsheet::Plan(database(), GuestSpreadsheet::ReadFile(path));
            }))
            return;
    } catch (const SpreadsheetError& error) {
        ShowWarning(error.message());
        return;
    }
    // The preview dialog is created once as a child and found again on later imports.
    auto* preview = findChild<TFormGuestImport*>();
    if (!preview)
        preview = new TFormGuestImport(this);
    preview->Prepare(plan);
    if (preview->exec() != QDialog::Accepted)
        return;
    // Read again without forgetting the presets of this opening.
    if (RunGuarded([&] { GuestSpreadsheet::Apply(database(), plan); }))
        RecordWindow::Prepare();
}
