/*
 * Keeps the cash-gift records of a record window built with the name CASH: an input panel bound to
 * the NAME, FLAG, RELATION and CASH fields, a grid of those four columns, and a command bar that
 * adds an export button and the running total. The base window calls back into checkBeforeSave
 * before saving, stateApplied after a state change and print for the report. A guest chosen from
 * the guest-list dialog fills the name, side and relation in one step.
 */
#include "guests/TFormCash.h"

#include "guests/CashLedger.h"
#include "guests/GuestEditors.h"
#include "guests/GuestFilter.h"
#include "guests/GuestReports.h"
#include "guests/GuestSpreadsheet.h"
#include "guests/SpreadsheetFiles.h"
#include "guests/TFormGuestSelect.h"
#include "store/Money.h"
#include "store/Statement.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedLabel.h"
#include "widgets/ReportPreview.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>

using namespace Qt::StringLiterals;

TFormCash::TFormCash(QSqlDatabase db, QWidget* parent)
    : RecordWindow(std::move(db), u"CASH"_s, parent)
{
    setObjectName(u"FormCash"_s);
    setWindowTitle(u"红包记账"_s);
    resize(798, 570);
    setBanner(u"红包记账"_s, u"客人红包录入、记账管理功能。"_s);
    buildInputPanel();
    buildCommandBar();
    setupGrid();
}

void TFormCash::buildInputPanel()
{
    QWidget* panel = inputPanel();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 6, 12, 0);
    EditName = new QLineEdit(panel);
    EditName->setObjectName(u"EditName"_s);
    EditName->setAccessibleName(u"嘉宾姓名"_s);
    LinkGuestList = new QPushButton(u"从客人名单中选择"_s, panel);
    LinkGuestList->setObjectName(u"LinkGuestList"_s);
    LinkGuestList->setAccessibleName(LinkGuestList->text());
    LinkGuestList->setProperty("link", true);
    LinkGuestList->setFlat(true);
    LinkGuestList->setAutoDefault(false);
    LinkGuestList->setCursor(Qt::PointingHandCursor);
    connect(LinkGuestList, &QPushButton::clicked, this, &TFormCash::LinkGuestListClick);
    ComboFlag = MakeCodeBox(GuestCodes::Sides(), u"ComboFlag"_s, u"所属"_s, panel);
    ComboRelation = MakeCodeBox(GuestCodes::Relations(), u"ComboRelation"_s, u"关系"_s, panel);
    EditAmount = new QLineEdit(panel);
    EditAmount->setObjectName(u"EditAmount"_s);
    EditAmount->setAccessibleName(u"红包金额"_s);
    EditAmount->setAlignment(Qt::AlignRight);
    // Yuan with at most four decimals, the precision the ledger keeps.
    EditAmount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"\\d{0,12}(\\.\\d{0,4})?"_s), EditAmount));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(EditName, 1);
    nameRow->addWidget(LinkGuestList);
    grid->addWidget(NamedLabel(u"嘉宾姓名："_s, panel), 0, 0, Qt::AlignRight);
    grid->addLayout(nameRow, 0, 1);
    grid->addWidget(NamedLabel(u"所属："_s, panel), 0, 2, Qt::AlignRight);
    grid->addWidget(ComboFlag, 0, 3);
    grid->addWidget(NamedLabel(u"关系："_s, panel), 1, 0, Qt::AlignRight);
    grid->addWidget(ComboRelation, 1, 1);
    grid->addWidget(NamedLabel(u"红包金额："_s, panel), 1, 2, Qt::AlignRight);
    grid->addWidget(EditAmount, 1, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);

    bindName(EditName, u"NAME"_s, u"姓名不能为空"_s);
    bindCode(ComboFlag, u"FLAG"_s);
    bindCode(ComboRelation, u"RELATION"_s);
    // The loader shows a null amount as an empty box; the saver stores the Money's raw value, and
    // text that Money::parse cannot read is stored as null rather than as zero.
    bindField(
        u"CASH"_s,
        [this](const QVariant& value) {
            EditAmount->setText(value.isNull() ? QString() : ReadMoney(value).toText());
        },
        [this]() -> QVariant {
            const std::optional<Money> amount = Money::parse(EditAmount->text());
            return amount ? QVariant(amount->raw()) : QVariant();
        });
}

void TFormCash::buildCommandBar()
{
    commandButton(Command::Insert)->setText(u"录入新的红包"_s);
    commandButton(Command::Update)->setText(u"修改客人红包"_s);
    // Accessible names are copied after the texts change, so screen readers announce the new
    // labels.
    for (Command command : {Command::Insert, Command::Update})
        commandButton(command)->setAccessibleName(commandButton(command)->text());
    auto* exportButton = new QPushButton(u"导出"_s, this);
    exportButton->setObjectName(u"ButtonExport"_s);
    exportButton->setAccessibleName(exportButton->text());
    exportButton->setToolTip(u"把红包记录导出为 Excel（.xlsx）或 CSV 文件"_s);
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &TFormCash::ExportClick);
    addToCommandBar(exportButton);
    // LabelTotal is filled by stateApplied, not here.
    LabelTotal = new QLabel(this);
    LabelTotal->setObjectName(u"LabelTotal"_s);
    QFont font(u"宋体"_s);
    font.setPixelSize(14);
    font.setBold(true);
    LabelTotal->setFont(font);
    addToCommandBar(LabelTotal);
}

void TFormCash::setupGrid()
{
    model()->addColumn(u"嘉宾姓名"_s, u"NAME"_s);
    model()->addColumn(u"所属"_s, u"FLAG"_s,
                       [](const QVariant& v) { return GuestCodes::SideText(v); });
    model()->addColumn(u"关系"_s, u"RELATION"_s,
                       [](const QVariant& v) { return GuestCodes::RelationText(v); });
    model()->addColumn(
        u"红包金额"_s, u"CASH"_s, [](const QVariant& v) { return ReadMoney(v).toDisplay(); },
        Qt::AlignRight | Qt::AlignVCenter);
    // Columns 1 and 2 are the side and relation columns, counted from 0 in the order added above.
    InstallCodeFilters(grid(), {1, 2});
}

bool TFormCash::checkBeforeSave()
{
    const QString name = EditName->text();
    int others = 0;
    // A failed query refuses the save. editedId leaves the record being edited out of the count,
    // so changing the only record under a name finds 0 others and saves without asking.
    if (!RunGuarded([&] { others = CashLedger(database()).countOtherGifts(name, editedId()); }))
        return false;
    // One or more other gifts under the same name still save, but only if the user says yes.
    return others == 0 || AskYesNo(u"Velamo"_s, CashLedger::duplicateQuestion(name));
}

void TFormCash::stateApplied()
{
    // The total is read again only outside editing; if that query fails, the label shows the
    // default Money.
    if (!isEditing()) {
        Money total;
        RunGuarded([&] { total = CashLedger(database()).total(); });
        LabelTotal->setText(u"红包总金额："_s + CashLedger::totalText(total) + u"元"_s);
    }
    // Code filters are refreshed in every state, editing included.
    RefreshCodeFilters(grid());
}

void TFormCash::print()
{
    RunGuarded([this] { ShowReportPreview(CashLedgerReport::render(database()), this); });
}

void TFormCash::ExportClick()
{
    SpreadsheetTable table;
    // Nothing is exported when the table cannot be built; the window's title is the suggested file
    // name.
    if (RunGuarded([&] { table = GuestSpreadsheet::CashTable(database()); }))
        ExportSpreadsheet(this, table, u"红包记账"_s);
}

void TFormCash::LinkGuestListClick()
{
    // The picker is created once, owned by this window and reused; Prepare runs before every
    // showing.
    if (!m_picker)
        m_picker = new TFormGuestSelect(database(), this);
    m_picker->Prepare();
    // Cancelling, or closing without a choice, leaves the input fields as they were.
    if (m_picker->exec() != QDialog::Accepted || !m_picker->chosen())
        return;
    const Guest& guest = *m_picker->chosen();
    EditName->setText(guest.name);
    // findData gives -1 for a code the box does not list, which leaves the box with no selection.
    ComboFlag->setCurrentIndex(ComboFlag->findData(int(guest.side)));
    ComboRelation->setCurrentIndex(ComboRelation->findData(int(guest.relation)));
}
