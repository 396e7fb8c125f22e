/*
 * Chooses the preparers of one task. Prepare loads every preparer into a three-column check list
 * and checks those the task has now. A click only flips a box. "确定" writes the checked set in one
 * call and emits tasksChanged. "办事人员管理" runs the opener's function and then reloads the list from
 * the database.
 */
#include "tasks/TFormSelectPerson.h"

#include "tasks/Assignments.h"
#include "tasks/PreparerCheckList.h"
#include "widgets/ActionGuard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormSelectPerson::TFormSelectPerson(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_persons(new PreparerCheckList(this))
{
    setObjectName(u"TFormSelectPerson"_s);
    setWindowTitle(u"选择办事人员"_s);
    m_persons->setColumns(3);
    // Nothing is written until "确定": a click only turns the box.
    connect(m_persons, &PreparerCheckList::toggleRequested, m_persons,
            &PreparerCheckList::setChecked);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_persons, 1);
    auto* bar = new QHBoxLayout;
    auto* manage = new QPushButton(u"办事人员管理"_s, this);
    manage->setObjectName(u"LinkManagePersons"_s);
    manage->setFlat(true);
    manage->setProperty("link", true);
    manage->setCursor(Qt::PointingHandCursor);
    bar->addWidget(manage);
    bar->addStretch(1);
    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"ButtonOk"_s);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"ButtonCancel"_s);
    for (QPushButton* button : {manage, ok, cancel}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    bar->addWidget(ok);
    bar->addWidget(cancel);
    column->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, &TFormSelectPerson::ButtonOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(manage, &QPushButton::clicked, this, &TFormSelectPerson::LinkManagePersonsClick);
    resize(420, 240);
}

// The check list and the checks are read again each time, so a call after the preparer window
// reflects renamed, added or deleted preparers.
void TFormSelectPerson::Prepare(qint64 taskId)
{
    m_taskId = taskId;
    RunGuarded([this] {
        m_persons->Load(m_db);
        m_persons->setCheckedIds(Assignments::PreparersOf(m_db, m_taskId));
    });
}

void TFormSelectPerson::ButtonOkClick()
{
    // The whole checked set is written at once, so unchecking a preparer here removes his
    // assignment.
    const QList<qint64> chosen = m_persons->checkedIds();
    if (!RunGuarded([&] { AssignmentService(m_db).SetPreparers(m_taskId, chosen); }))
        return; // nothing written; the choice stays for another try or "取消"
    emit tasksChanged();
    accept();
}

void TFormSelectPerson::LinkManagePersonsClick()
{
    // With no function set, the link only reloads the list.
    if (m_managePreparers)
        m_managePreparers();
    // The reload takes its checks from the database, so any checks not yet confirmed with "确定" are
    // lost.
    Prepare(m_taskId);
}
