/*
 * Handles the preparers (PERSON) through the RecordWindow pattern. It binds the three preparer
 * fields to NAME, MOBILE and EMAIL and shows the same columns in the grid. RecordWindow's hooks
 * are filled in so that a rename rewrites the preparer's tasks, a delete goes through
 * Assignments::DeletePreparer, and printing shows the preparer list report. On closing after a
 * change it emits tasksChanged.
 */
#include "tasks/TFormPerson.h"

#include "base/DebugLog.h"
#include "tasks/Assignments.h"
#include "tasks/PreparerFields.h"
#include "tasks/PreparerReports.h"
#include "widgets/ActionGuard.h"
#include "widgets/ReportPreview.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormPerson::TFormPerson(QSqlDatabase db, QWidget* parent)
    : RecordWindow(db, u"PERSON"_s, parent),
      m_fields(new PreparerFields(PreparerFields::Arrangement::Across, inputPanel()))
{
    setObjectName(u"TFormPerson"_s);
    setWindowTitle(u"确定婚礼筹备人员"_s);
    setBanner(
        u"确定婚礼筹备人员"_s,
        u"确定请哪些人帮助您筹办，结婚这么大的事，把身边的亲朋好友动员起来\r帮我一起筹办。"_s);

    auto* panel = new QVBoxLayout(inputPanel());
    panel->setContentsMargins(8, 0, 8, 0);
    panel->addWidget(m_fields);
    // Name is bound with its own message, "姓名不能为空"; mobile and email are plain text bindings.
    bindName(m_fields->name(), u"NAME"_s, u"姓名不能为空"_s);
    bindText(m_fields->mobile(), u"MOBILE"_s);
    bindText(m_fields->email(), u"EMAIL"_s);

    model()->addColumn(u"姓名"_s, u"NAME"_s);
    model()->addColumn(u"手机号"_s, u"MOBILE"_s);
    model()->addColumn(u"Email"_s, u"EMAIL"_s);
    resize(640, 520);
}

TFormPerson::~TFormPerson()
{
    DebugLog(u"TFormPerson.FormDestroy"_s);
}

void TFormPerson::saveExtras(const QSqlDatabase& db, qint64 id)
{
    // A new name shows at once in the tasks he carries (a new preparer carries none).
    if (state() == State::Edit)
        Assignments::RewritePersonsOf(db, id);
}

void TFormPerson::deleteRecord(const QSqlDatabase& db, qint64 id)
{
    Assignments::DeletePreparer(db, id);
}

void TFormPerson::print()
{
    // The report is built from this window's database, and any failure is handled by RunGuarded.
    RunGuarded([this] { ShowReportPreview(PreparerListReport::render(database()), this); });
}

void TFormPerson::done(int result)
{
    DebugLog(u"TFormPerson.FormClose"_s);
    // The base close runs first, so tasksChanged is emitted only after RecordWindow::done has
    // finished.
    RecordWindow::done(result);
    if (changed())
        emit tasksChanged();
}
