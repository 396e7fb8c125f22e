#include "TFormPersonEdit.h"

#include "ActionGuard.h"
#include "Dialogs.h"
#include "Schema.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLineEdit* namedEdit(const QString& name, const QString& caption, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setMaxLength(Schema::FindTable(u"PERSON"_s)->column(u"NAME"_s)->width);
    return edit;
}

} // namespace

PreparerEditDialog::PreparerEditDialog(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), EditName(namedEdit(u"EditName"_s, u"姓名"_s, this)),
      EditMobile(namedEdit(u"EditMobile"_s, u"手机号"_s, this)),
      EditEmail(namedEdit(u"EditEmail"_s, u"Email"_s, this))
{
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QStringList captions = {u"姓名："_s, u"手机号："_s, u"Email："_s};
    const QList<QLineEdit*> edits = {EditName, EditMobile, EditEmail};
    for (int row = 0; row < edits.size(); ++row) {
        auto* label = new QLabel(captions.at(row), this);
        label->setBuddy(edits.at(row));
        grid->addWidget(label, row, 0);
        grid->addWidget(edits.at(row), row, 1);
    }
    column->addLayout(grid);
    column->addStretch(1);
}

void PreparerEditDialog::addButtons(const QList<QPair<QString, QString>>& captionsAndNames)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& [caption, name] : captionsAndNames) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setAccessibleName(caption);
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

QPushButton* PreparerEditDialog::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

Preparer PreparerEditDialog::typed() const
{
    return {m_id, EditName->text(), EditMobile->text(), EditEmail->text()};
}

void PreparerEditDialog::showPreparer(const Preparer& preparer)
{
    m_id = preparer.id;
    EditName->setText(preparer.name);
    EditMobile->setText(preparer.mobile);
    EditEmail->setText(preparer.email);
    EditName->setFocus();
}

bool PreparerEditDialog::storeTyped()
{
    if (EditName->text().trimmed().isEmpty()) {
        ShowInfo(u"姓名不能为空"_s);
        EditName->setFocus();
        return false;
    }
    Preparer preparer = typed();
    if (!RunGuarded([&] { m_store(preparer); }))
        return false;
    m_id = preparer.id;
    return true;
}

void PreparerEditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    EditName->setFocus();
}

TFormPersonAdd::TFormPersonAdd(QSqlDatabase db, QWidget* parent)
    : PreparerEditDialog(std::move(db), parent)
{
    setObjectName(u"TFormPersonAdd"_s);
    setWindowTitle(u"添加婚礼筹备人员"_s);
    addButtons({{u"保存并继续添加下一条"_s, u"ButtonSaveExt"_s},
                {u"保存"_s, u"ButtonSave"_s},
                {u"取消"_s, u"ButtonCancel"_s}});
    connect(button(u"ButtonSave"_s), &QPushButton::clicked, this, &TFormPersonAdd::BtSaveClick);
    connect(button(u"ButtonSaveExt"_s), &QPushButton::clicked, this,
            &TFormPersonAdd::SaveAndNextClick);
    connect(button(u"ButtonCancel"_s), &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(348, 192)));
}

void TFormPersonAdd::Prepare(Store store)
{
    m_store = store ? std::move(store)
                    : Store([this](Preparer& p) { AssignmentService(m_db).AddPreparer(p); });
    showPreparer({});
}

void TFormPersonAdd::BtSaveClick()
{
    if (storeTyped())
        accept();
}

void TFormPersonAdd::SaveAndNextClick()
{
    if (storeTyped())
        showPreparer({});
}

TFormPersonModify::TFormPersonModify(QSqlDatabase db, QWidget* parent)
    : PreparerEditDialog(std::move(db), parent)
{
    setObjectName(u"TFormPersonModify"_s);
    setWindowTitle(u"修改"_s);
    addButtons({{u"保存修改"_s, u"ButtonSaveUpdate"_s}, {u"取消"_s, u"ButtonCancel"_s}});
    connect(button(u"ButtonSaveUpdate"_s), &QPushButton::clicked, this,
            &TFormPersonModify::SaveChangesClick);
    connect(button(u"ButtonCancel"_s), &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(352, 192)));
}

void TFormPersonModify::Prepare(const Preparer& preparer, Store store)
{
    m_store = store ? std::move(store)
                    : Store([this](Preparer& p) { AssignmentService(m_db).UpdatePreparer(p); });
    showPreparer(preparer);
}

void TFormPersonModify::SaveChangesClick()
{
    if (storeTyped())
        accept();
}
