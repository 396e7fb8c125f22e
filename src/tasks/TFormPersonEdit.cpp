/*
 * Builds the preparer add and modify dialogs on a shared base. The base holds the fields and the
 * current ID. Each subclass adds its buttons through addButtons, then connects them by object name
 * through button(). Prepare sets m_store before showing values, and storeTyped calls it. The call
 * order is constructor, then Prepare, then the clicks.
 */
#include "tasks/TFormPersonEdit.h"

#include "tasks/PreparerFields.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PreparerEditDialog::PreparerEditDialog(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)),
      m_fields(new PreparerFields(PreparerFields::Arrangement::Down, this))
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_fields);
    column->addStretch(1);
}

// The cast relies on layout() being the QVBoxLayout made in the base constructor, so the buttons
// go below the fields. Each button's object name is what button() later looks up.
void PreparerEditDialog::addButtons(const QList<QPair<QString, QString>>& captionsAndNames)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& [caption, name] : captionsAndNames) {
        auto* button = NamedButton(caption, caption, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

QPushButton* PreparerEditDialog::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

// Carries m_id, so a preparer shown empty for adding keeps the ID of an empty Preparer.
Preparer PreparerEditDialog::typed() const
{
    return {m_id, m_fields->name()->text(), m_fields->mobile()->text(), m_fields->email()->text()};
}

void PreparerEditDialog::showPreparer(const Preparer& preparer)
{
    m_id = preparer.id;
    m_fields->name()->setText(preparer.name);
    m_fields->mobile()->setText(preparer.mobile);
    m_fields->email()->setText(preparer.email);
    m_fields->name()->setFocus();
}

// A name of only spaces is rejected, but the preparer is stored with the text as typed. The store
// gets the preparer by reference, and its ID afterwards becomes m_id.
bool PreparerEditDialog::storeTyped()
{
    if (m_fields->name()->text().trimmed().isEmpty()) {
        ShowInfo(u"姓名不能为空"_s);
        m_fields->name()->setFocus();
        return false;
    }
    Preparer preparer = typed();
    if (!RunGuarded([&] { m_store(preparer); }))
        return false;
    m_id = preparer.id;
    return true;
}

// Focus is set after the base showEvent, so the name field gets focus each time the dialog
// appears.
void PreparerEditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_fields->name()->setFocus();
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
    // The size is fixed at no less than 348×192, or larger if the three buttons need more width.
    setFixedSize(sizeHint().expandedTo(QSize(348, 192)));
}

void TFormPersonAdd::Prepare(Store store)
{
    // An empty store falls back to writing at once through AssignmentService on this dialog's
    // database.
    m_store = store ? std::move(store)
                    : Store([this](Preparer& p) { AssignmentService(m_db).AddPreparer(p); });
    showPreparer({});
}

void TFormPersonAdd::BtSaveClick()
{
    if (storeTyped())
        accept();
}

// Unlike "保存", the dialog stays open with empty fields for the next preparer.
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
    // The size is fixed at no less than 352×192.
    setFixedSize(sizeHint().expandedTo(QSize(352, 192)));
}

void TFormPersonModify::Prepare(const Preparer& preparer, Store store)
{
    // An empty store falls back to AssignmentService::UpdatePreparer on this dialog's database.
    m_store = store ? std::move(store)
                    : Store([this](Preparer& p) { AssignmentService(m_db).UpdatePreparer(p); });
    showPreparer(preparer);
}

void TFormPersonModify::SaveChangesClick()
{
    if (storeTyped())
        accept();
}
