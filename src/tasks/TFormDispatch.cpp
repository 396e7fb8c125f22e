/*
 * Runs the preparer assignment dialog, which links tasks to preparers. The left table lists every
 * task, and the check list on the right shows the preparers of the current task. A check request
 * is written to the database first, and only then is the box changed and the tasks and overview
 * reloaded. The overview tree, hidden until the link is pressed, shows each preparer's tasks.
 * Prepare loads everything before each showing, and done emits tasksChanged once any assignment
 * was written.
 */
#include "tasks/TFormDispatch.h"

#include "base/DebugLog.h"
#include "store/Collation.h"
#include "store/Statement.h"
#include "tasks/Assignments.h"
#include "tasks/PreparerCheckList.h"
#include "tasks/PreparerReports.h"
#include "widgets/ActionGuard.h"
#include "widgets/Banner.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"
#include "widgets/NamedLabel.h"
#include "widgets/ReportPreview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The task id is stored on the name item of each row under this role, and currentTaskId reads it
// back from there.
constexpr int kTaskIdRole = Qt::UserRole + 1;

} // namespace

TFormDispatch::TFormDispatch(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_tasks(new QStandardItemModel(this))
{
    setObjectName(u"TFormDispatch"_s);
    setWindowTitle(u"筹备组人员分工"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(
        MakeBanner(this, u"筹备组人员分工"_s,
                   u"筹办人员分工，开始办事啦，责任分工到位，确保婚礼按计划进行。"_s));
    auto* sides = new QHBoxLayout;
    sides->setContentsMargins(8, 0, 8, 0);
    sides->addWidget(buildTaskSide(), 1);
    sides->addWidget(buildPersonSide());
    column->addLayout(sides, 3);
    column->addWidget(buildOverview(), 2);
    column->addWidget(buildBottomBar());
    resize(760, 560);
}

QWidget* TFormDispatch::buildTaskSide()
{
    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(NamedLabel(u" 在左边选中某事项，就可在右边勾选此事项的办事人员"_s, side));
    m_tasks->setHorizontalHeaderLabels({u"事项名"_s, u"办事人员"_s});
    m_taskGrid = new QTableView(side);
    m_taskGrid->setObjectName(u"GridTasks"_s);
    m_taskGrid->setAccessibleName(u"事项"_s);
    m_taskGrid->setModel(m_tasks);
    m_taskGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_taskGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_taskGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taskGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_taskGrid->verticalHeader()->setDefaultSectionSize(22);
    // Moving to another task row reloads that task's checks.
    connect(m_taskGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFormDispatch::ADOQueryTaskAfterScroll);
    column->addWidget(m_taskGrid, 1);
    return side;
}

QWidget* TFormDispatch::buildPersonSide()
{
    auto* side = new QWidget(this);
    side->setFixedWidth(190); // two columns of names of four characters
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(NamedLabel(u" 请选择办事人员:"_s, side));
    m_persons = new PreparerCheckList(side);
    m_persons->setColumns(2);
    // A toggle arrives as a request and the box does not change by itself. CheckListPersonsChange
    // sets it once the assignment is stored.
    connect(m_persons, &PreparerCheckList::toggleRequested, this,
            &TFormDispatch::CheckListPersonsChange);
    column->addWidget(m_persons, 1);
    return side;
}

QWidget* TFormDispatch::buildOverview()
{
    m_overview = new QWidget(this);
    m_overview->setObjectName(u"PanelOverview"_s);
    auto* column = new QVBoxLayout(m_overview);
    column->setContentsMargins(8, 0, 8, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(NamedLabel(u"筹备组人员分工表："_s, m_overview), 1);
    auto* hide = NamedButton(u"×"_s, u"关闭各人员分工表"_s, m_overview);
    hide->setObjectName(u"ButtonHideOverview"_s);
    hide->setToolTip(u"关闭各人员分工表"_s);
    hide->setFixedSize(22, 22);
    connect(hide, &QPushButton::clicked, this, &TFormDispatch::LinkOverviewClick);
    header->addWidget(hide);
    column->addLayout(header);
    m_overviewTree = new QTreeWidget(m_overview);
    m_overviewTree->setObjectName(u"GridOverview"_s);
    m_overviewTree->setAccessibleName(u"筹备组人员分工表"_s);
    m_overviewTree->setColumnCount(3);
    m_overviewTree->setHeaderHidden(true);
    m_overviewTree->setRootIsDecorated(true);
    // The first column only indents the tasks under their preparer (whose row spans every
    // column); the task names take the room they need and the descriptions the rest.
    QHeaderView* columns = m_overviewTree->header();
    columns->setSectionResizeMode(0, QHeaderView::Fixed);
    // Column 0 is two indentations wide and only indents the task rows under their preparer.
    columns->resizeSection(0, 2 * m_overviewTree->indentation());
    columns->setSectionResizeMode(1, QHeaderView::Interactive);
    columns->setSectionResizeMode(2, QHeaderView::Stretch);
    column->addWidget(m_overviewTree, 1);
    m_overview->hide();
    return m_overview;
}

QWidget* TFormDispatch::buildBottomBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    m_overviewLink = new QPushButton(u"按人员显示"_s, bar);
    m_overviewLink->setObjectName(u"LinkOverview"_s);
    m_overviewLink->setAccessibleName(u"按人员显示"_s);
    m_overviewLink->setFlat(true);
    m_overviewLink->setProperty("link", true);
    m_overviewLink->setCursor(Qt::PointingHandCursor);
    m_overviewLink->setAutoDefault(false);
    connect(m_overviewLink, &QPushButton::clicked, this, &TFormDispatch::LinkOverviewClick);
    row->addWidget(m_overviewLink);
    row->addStretch(1);
    auto* print = new QPushButton(u"打印人员分工表"_s, bar);
    print->setObjectName(u"ButtonPrint"_s);
    auto* close = new QPushButton(u"关闭"_s, bar);
    close->setObjectName(u"ButtonClose"_s);
    for (QPushButton* button : {print, close}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    connect(print, &QPushButton::clicked, this, &TFormDispatch::ButtonPrintClick);
    // Closing goes through reject, so the overridden done still runs.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return bar;
}

void TFormDispatch::Prepare()
{
    // The preparers load before the tasks, because the check refresh below returns early while the
    // list has no ids.
    m_changed = false;
    RunGuarded([this] {
        m_persons->Load(m_db);
        reloadTasks(0);
        reloadOverview();
    });
    // reloadTasks blocks the selection signals, so the checks of the first task are loaded by this
    // explicit call.
    ADOQueryTaskAfterScroll();
}

qint64 TFormDispatch::currentTaskId() const
{
    const QModelIndex current = m_taskGrid->currentIndex();
    if (!current.isValid())
        return 0;
    // A current index that is not valid gives 0, which the callers read as no task.
    return m_tasks->item(current.row(), 0)->data(kTaskIdRole).toLongLong();
}

void TFormDispatch::reloadTasks(qint64 keepTaskId)
{
    // Every task, whatever its status, in the order it was added.
    Statement s(m_db, u"SELECT ID, NAME, PERSONS FROM TASK ORDER BY ID"_s);
    s.exec();
    // Blocking the selection model keeps the row removal and the setCurrentIndex below from
    // calling ADOQueryTaskAfterScroll.
    const QSignalBlocker quiet(m_taskGrid->selectionModel());
    m_tasks->removeRows(0, m_tasks->rowCount());
    QFont bold(u"Arial"_s);
    bold.setBold(true);
    // keepRow stays 0 when no row has keepTaskId. This happens when Prepare passes 0 or the task
    // was deleted, so the first task becomes current.
    int keepRow = 0;
    while (s.next()) {
        auto* name = new QStandardItem(s.text(1));
        name->setData(s.integer(0), kTaskIdRole);
        auto* persons = new QStandardItem(s.text(2));
        for (QStandardItem* item : {name, persons})
            item->setFont(bold);
        if (s.integer(0) == keepTaskId)
            keepRow = m_tasks->rowCount();
        m_tasks->appendRow({name, persons});
    }
    // With no tasks there is no current index, and currentTaskId then returns 0.
    if (m_tasks->rowCount() > 0)
        m_taskGrid->setCurrentIndex(m_tasks->index(keepRow, 0));
}

void TFormDispatch::reloadOverview()
{
    m_overviewTree->clear();
    // GROUP BY P.ID, W.ID collapses repeated DISPATCH rows for one pair into one line. Ordering by
    // name and then P.ID keeps each preparer's rows contiguous.
    Statement s(m_db, u"SELECT P.ID, P.NAME, W.NAME, W.CONTENT FROM DISPATCH D, TASK W, PERSON P "
                      u"WHERE D.TASK_ID = W.ID AND D.PERSON_ID = P.ID "
                      u"GROUP BY P.ID, W.ID ORDER BY P.NAME COLLATE "_s +
                          QString::fromUtf16(kPinyinCollation) + u", P.ID, W.ID"_s);
    QTreeWidgetItem* group = nullptr;
    qint64 groupId = -1;
    // One group per preparer (by id, so two preparers of one name stay two).
    for (s.exec(); s.next();) {
        // A new group starts whenever the preparer id differs from the previous row. Two preparers
        // of one name therefore make two groups.
        if (!group || s.integer(0) != groupId) {
            groupId = s.integer(0);
            group = new QTreeWidgetItem(m_overviewTree, {s.text(1)});
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
        // The first column stays empty and serves only as indent. The shown description is
        // simplified onto one line.
        auto* task = new QTreeWidgetItem(group, {QString(), s.text(2), s.text(3).simplified()});
        task->setToolTip(2, s.text(3)); // the whole description, which the column may cut
    }
    // The longest task name and a gap before the descriptions.
    m_overviewTree->resizeColumnToContents(1);
    // The width is the longest task name plus one indentation, which leaves the gap before the
    // descriptions.
    m_overviewTree->header()->resizeSection(1, m_overviewTree->header()->sectionSize(1) +
                                                   m_overviewTree->indentation());
}

void TFormDispatch::ADOQueryTaskAfterScroll()
{
    const qint64 taskId = currentTaskId();
    // With no current task, or no preparers loaded, the checks are left as they are.
    if (taskId == 0 || m_persons->ids().isEmpty())
        return;
    RunGuarded([&] { m_persons->setCheckedIds(Assignments::PreparersOf(m_db, taskId)); });
}

void TFormDispatch::CheckListPersonsChange(int row, bool checked)
{
    const qint64 taskId = currentTaskId();
    if (taskId == 0) {
        ShowInfo(u"请在左边选择事项"_s);
        return; // the box keeps its state
    }
    const qint64 personId = m_persons->idAt(row);
    // written is true only when RunGuarded reports that the assignment or unassignment went
    // through. On failure the box is not changed.
    const bool written = RunGuarded([&] {
        AssignmentService service(m_db);
        if (checked)
            service.Assign(taskId, personId);
        else
            service.Unassign(taskId, personId);
    });
    if (!written)
        return;
    m_changed = true;
    m_persons->setChecked(row, checked);
    RunGuarded([&] {
        // The tasks are reloaded with the same task kept current, so the 办事人员 column and the
        // overview show what is now stored.
        reloadTasks(taskId);
        reloadOverview();
    });
}

void TFormDispatch::LinkOverviewClick()
{
    // The link toggles the overview, and its text and spoken name name the opposite action.
    const bool show = m_overview->isHidden();
    m_overview->setVisible(show);
    m_overviewLink->setText(show ? u"关闭各人员分工表"_s : u"显示各人员分工表"_s);
    m_overviewLink->setAccessibleName(m_overviewLink->text());
}

void TFormDispatch::ButtonPrintClick()
{
    RunGuarded([this] { ShowReportPreview(AssignmentSheetReport::render(m_db), this); });
}

void TFormDispatch::done(int result)
{
    DebugLog(u"TFormDispatch.FormClose"_s);
    QDialog::done(result);
    // m_changed is cleared only by Prepare, so every close after a write emits until the next
    // showing.
    if (m_changed)
        emit tasksChanged();
}
