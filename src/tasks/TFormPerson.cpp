#include "TFormPerson.h"

#include "ActionGuard.h"
#include "Assignments.h"
#include "PreparerReports.h"
#include "base/DebugLog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

QLineEdit* namedEdit(const QString& name, const QString& caption, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    return edit;
}

} // namespace

TFormPerson::TFormPerson(QSqlDatabase db, QWidget* parent)
    : RecordWindow(db, u"PERSON"_s, parent),
      EditName(namedEdit(u"EditName"_s, u"姓名"_s, inputPanel())),
      EditMobile(namedEdit(u"EditMobile"_s, u"手机号"_s, inputPanel())),
      EditEmail(namedEdit(u"EditEmail"_s, u"Email"_s, inputPanel()))
{
    setObjectName(u"TFormPerson"_s);
    setWindowTitle(u"确定婚礼筹备人员"_s);
    setBanner(
        u"确定婚礼筹备人员"_s,
        u"确定请哪些人帮助您筹办，结婚这么大的事，把身边的亲朋好友动员起来\r帮我一起筹办。"_s);

    auto* grid = new QGridLayout(inputPanel());
    grid->setContentsMargins(8, 0, 8, 0);
    const QStringList captions = {u"姓名："_s, u"手机号："_s, u"Email："_s};
    const QList<QLineEdit*> edits = {EditName, EditMobile, EditEmail};
    for (int column = 0; column < edits.size(); ++column) {
        auto* label = new QLabel(captions.at(column), inputPanel());
        label->setBuddy(edits.at(column));
        grid->addWidget(label, 0, column);
        grid->addWidget(edits.at(column), 1, column);
    }
    bindName(EditName, u"NAME"_s, u"姓名不能为空"_s);
    bindText(EditMobile, u"MOBILE"_s);
    bindText(EditEmail, u"EMAIL"_s);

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
    RunGuarded([this] { PreparerListReport::preview(database(), this); });
}

void TFormPerson::done(int result)
{
    DebugLog(u"TFormPerson.FormClose"_s);
    RecordWindow::done(result);
    if (changed())
        emit tasksChanged();
}
