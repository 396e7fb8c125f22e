/*
 * Builds the form the two add dialogs share and performs their single write. Prepare must run
 * before each showing: it resets the added id, reloads the categories and empties the fields.
 * TFormAddTask then fixes its category through chooseCategory. ButtonOkClick checks the input,
 * builds a catalogue entry and passes it to Catalogue::AddEntryWithTask, keeping the returned task
 * id. m_categoryFixed decides whether the combo box can change, which field gets focus first and
 * where the category id comes from.
 */
#include "tasks/TaskEntryDialogs.h"

#include "tasks/BudgetStore.h"
#include "tasks/Catalogue.h"
#include "widgets/ActionGuard.h"
#include "widgets/NamedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The widest name the catalogue keeps.
constexpr int kNameLength = 50;
} // namespace

TaskEntryDialog::TaskEntryDialog(QSqlDatabase db, bool categoryFixed, QWidget* parent)
    : QDialog(parent), m_db(db), m_categoryFixed(categoryFixed)
{
    setWindowTitle(u"增加婚礼事项"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    EditName = NamedEdit(u"事项名称"_s, this);
    EditName->setObjectName(u"EditName"_s);
    // Names longer than the catalogue keeps cannot be typed in the first place.
    EditName->setMaxLength(kNameLength);
    ComboCategory = new QComboBox(this);
    ComboCategory->setObjectName(u"ComboCategory"_s);
    ComboCategory->setAccessibleName(u"事项类别"_s);
    ComboCategory->setEnabled(!categoryFixed);
    MemoContent = new QPlainTextEdit(this);
    MemoContent->setObjectName(u"MemoContent"_s);
    MemoContent->setAccessibleName(u"事项描述"_s);
    // Tab moves to the next field instead of inserting a tab into the description.
    MemoContent->setTabChangesFocus(true);
    CheckBudget = new QCheckBox(u"为预算项目（办理本事项需要花钱）"_s, this);
    CheckBudget->setObjectName(u"CheckBudget"_s);
    CheckBudget->setAccessibleName(CheckBudget->text());

    auto* form = new QFormLayout;
    form->addRow(u"事项名称："_s, EditName);
    form->addRow(u"事项类别："_s, ComboCategory);
    form->addRow(u"事项描述："_s, MemoContent);
    form->addRow(QString(), CheckBudget);

    ButtonOk = new QPushButton(u"确定"_s, this);
    ButtonOk->setObjectName(u"ButtonOk"_s);
    ButtonCancel = new QPushButton(u"取消"_s, this);
    ButtonCancel->setObjectName(u"ButtonCancel"_s);
    for (QPushButton* button : {ButtonOk, ButtonCancel}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    connect(ButtonOk, &QPushButton::clicked, this, &TaskEntryDialog::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TaskEntryDialog::ButtonCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->addLayout(form);
    column->addLayout(buttons);
    resize(440, 300);
}

TFormAddTask::TFormAddTask(QSqlDatabase db, QWidget* parent) : TaskEntryDialog(db, true, parent)
{
    setObjectName(u"FormAddTask"_s);
}

TFormTaskAdd::TFormTaskAdd(QSqlDatabase db, QWidget* parent) : TaskEntryDialog(db, false, parent)
{
    setObjectName(u"FormTaskAdd"_s);
}

void TaskEntryDialog::Prepare()
{
    m_addedTaskId = 0;
    loadCategories();
    EditName->clear();
    MemoContent->clear();
    CheckBudget->setChecked(true);
}

void TaskEntryDialog::loadCategories()
{
    ComboCategory->clear();
    // QHash iterates in no fixed order; copying into the QMap orders the combo box by category id.
    QMap<qint64, QString> byId; // in ID order
    RunGuarded([&] {
        const QHash<qint64, QString> names = BudgetStore::ReadCategories(m_db);
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            byId.insert(it.key(), it.value());
    });
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        ComboCategory->addItem(it.value(), it.key());
    // Nothing is chosen, so in TFormTaskAdd "确定" is refused until the person picks a category.
    ComboCategory->setCurrentIndex(-1);
}

void TaskEntryDialog::chooseCategory(qint64 itemId)
{
    m_fixedItemId = itemId;
    // findData gives -1 for an id the combo box lacks, which shows no category. The write still
    // uses m_fixedItemId, because for a fixed category the combo box is never read.
    ComboCategory->setCurrentIndex(ComboCategory->findData(itemId));
}

void TaskEntryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QWidget* first = m_categoryFixed ? static_cast<QWidget*>(EditName) : ComboCategory;
    // Deferred to the event loop, so this focus comes after any focus the dialog's own showing
    // sets.
    QTimer::singleShot(0, first, [first] { first->setFocus(); });
}

bool TaskEntryDialog::checkInput()
{
    const auto refuse = [](const QString& text, QWidget* focus) {
        ShowInfo(text);
        focus->setFocus();
        return false;
    };
    // The checks run in form order, so the first empty field is the one that gets the focus.
    if (!m_categoryFixed && ComboCategory->currentIndex() < 0)
        return refuse(u"事项类别不能为空"_s, ComboCategory);
    if (EditName->text().trimmed().isEmpty())
        return refuse(u"事项名称不能为空"_s, EditName);
    if (MemoContent->toPlainText().trimmed().isEmpty())
        return refuse(u"事项描述不能为空"_s, MemoContent);
    bool exists = false;
    // The name as typed, blanks included: a trailing blank makes another name.
    if (!RunGuarded([&] { exists = Catalogue::NameExists(m_db, EditName->text()); }))
        return false;
    if (exists)
        return refuse(u"事项名称"_s + EditName->text() + u"已经存在"_s, EditName);
    return true;
}

void TaskEntryDialog::ButtonOkClick()
{
    if (!checkInput())
        return;
    // Name and description are stored as typed; the trimming above only tests for emptiness.
    const Catalogue::NewEntry entry{EditName->text(), MemoContent->toPlainText(),
                                    m_categoryFixed ? m_fixedItemId
                                                    : ComboCategory->currentData().toLongLong(),
                                    CheckBudget->isChecked() ? 2 : 1};
    qint64 taskId = 0;
    // On failure the dialog stays open and addedTaskId keeps the 0 that Prepare set.
    if (!RunGuarded([&] { taskId = Catalogue::AddEntryWithTask(m_db, entry); }))
        return;
    m_addedTaskId = taskId;
    accept();
}

void TaskEntryDialog::ButtonCancelClick()
{
    reject();
}
