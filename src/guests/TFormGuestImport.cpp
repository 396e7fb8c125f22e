/*
 * Shows what a spreadsheet import will do before anything is written: a summary line, a grid of
 * the rows to be added and a grid of the rows skipped, each with its reason. The constructor
 * builds the widgets and ties "导入" to accept and "取消" to reject. Prepare then fills everything
 * from a GuestImportPlan, so it has to run before the dialog is shown or both grids stay empty.
 * The dialog writes nothing itself; the caller reads accept or reject and acts on the plan.
 */
#include "guests/TFormGuestImport.h"

#include "guests/GuestCodes.h"
#include "widgets/NamedLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a read-only grid with one column per title, whole-row selection and no row header. Each
// column's resize mode is chosen by its title text.
QTableWidget* table(const QString& name, const QString& accessibleName, const QStringList& titles,
                    QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setObjectName(name);
    grid->setAccessibleName(accessibleName);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // Names, numbers, addresses and reasons share the room; the row numbers, the codes and the
    // counts take only what they need.
    static const QStringList wide = {u"姓名"_s, u"电话"_s, u"Email"_s, u"原因"_s};
    // A title found in `wide` stretches; every other title sizes to its contents. In GridAdd, 姓名,
    // 电话 and Email stretch, while 行, 所属, 关系, 是否参加 and 人数 fit their contents. In GridSkip, 姓名 and
    // 原因 stretch. The match is on the exact title text, so renaming a title also changes how its
    // column is sized.
    for (int column = 0; column < titles.size(); ++column)
        grid->horizontalHeader()->setSectionResizeMode(column, wide.contains(titles.at(column))
                                                                   ? QHeaderView::Stretch
                                                                   : QHeaderView::ResizeToContents);
    grid->setAlternatingRowColors(true);
    return grid;
}

// Puts one new item in each column, in the order of `texts`. Callers pass exactly as many texts as
// the grid has columns.
void fillRow(QTableWidget* grid, int row, const QStringList& texts)
{
    for (int column = 0; column < texts.size(); ++column)
        grid->setItem(row, column, new QTableWidgetItem(texts.at(column)));
}

} // namespace

TFormGuestImport::TFormGuestImport(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"FormGuestImport"_s);
    setWindowTitle(u"导入客人"_s);
    resize(760, 560);
    auto* column = new QVBoxLayout(this);
    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(u"LabelSummary"_s);
    LabelSummary->setWordWrap(true);
    column->addWidget(LabelSummary);
    column->addWidget(NamedLabel(u"将要添加的客人："_s, this));
    GridAdd = table(
        u"GridAdd"_s, u"将要添加的客人"_s,
        {u"行"_s, u"姓名"_s, u"所属"_s, u"关系"_s, u"是否参加"_s, u"人数"_s, u"电话"_s, u"Email"_s},
        this);
    // The stretch factors 3 and 2 give the grid of added rows three fifths of the spare height and
    // the grid of skipped rows two fifths.
    column->addWidget(GridAdd, 3);
    column->addWidget(NamedLabel(u"跳过的行："_s, this));
    GridSkip = table(u"GridSkip"_s, u"跳过的行"_s, {u"行"_s, u"姓名"_s, u"原因"_s}, this);
    column->addWidget(GridSkip, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonImport = new QPushButton(u"导入"_s, this);
    ButtonImport->setObjectName(u"ButtonImport"_s);
    ButtonCancel = new QPushButton(u"取消"_s, this);
    ButtonCancel->setObjectName(u"ButtonCancel"_s);
    for (QPushButton* button : {ButtonImport, ButtonCancel}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // "导入" only accepts the dialog. Writing the rows is left to the code that reads the result.
    connect(ButtonImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// setRowCount resizes each grid to the plan before filling it, so calling Prepare again replaces
// the earlier plan instead of adding to it. Example: 5 rows to add and 2 skipped give "将添加 5
// 位客人，跳过 2 行。".
void TFormGuestImport::Prepare(const GuestImportPlan& plan)
{
    QString summary =
        u"将添加 %1 位客人，跳过 %2 行。"_s.arg(plan.add.size()).arg(plan.skipped.size());
    // The unused spreadsheet columns are appended, joined with "、", only when the plan reports
    // any.
    if (!plan.ignoredColumns.isEmpty())
        summary += u"未使用的列："_s + plan.ignoredColumns.join(u"、"_s) + u"。"_s;
    LabelSummary->setText(summary);
    GridAdd->setRowCount(int(plan.add.size()));
    for (int row = 0; row < plan.add.size(); ++row) {
        const GuestImportRow& guest = plan.add.at(row);
        const Guest& f = guest.fields;
        // The side, relation and attendance codes are turned into their list texts through
        // GuestCodes. The first column is the row's spreadsheet line number, taken from the plan.
        fillRow(GridAdd, row,
                {QString::number(guest.line), f.name, GuestCodes::SideText(int(f.side)),
                 GuestCodes::RelationText(int(f.relation)), GuestCodes::AttendanceText(int(f.come)),
                 QString::number(f.people), f.tel, f.email});
    }
    GridSkip->setRowCount(int(plan.skipped.size()));
    for (int row = 0; row < plan.skipped.size(); ++row) {
        const SkippedRow& skipped = plan.skipped.at(row);
        fillRow(GridSkip, row, {QString::number(skipped.line), skipped.name, skipped.reason});
    }
    // With nothing to add, "导入" is disabled. Focus goes to "取消", so an Enter pressed by accident
    // cancels through the focused auto-default button instead of importing.
    ButtonImport->setEnabled(!plan.add.isEmpty());
    ButtonCancel->setFocus();
}
