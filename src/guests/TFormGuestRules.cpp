/*
 * Edits the seating rules between one guest and the others. SetGuest fills ComboOther with every
 * other guest and keeps the guest's own name aside; reload then lists the guest's rules, turning
 * the other guest's id into a name from that combo. ButtonAddClick works out which guest was
 * chosen, refuses a rule already present with the same kind, and writes the new rule through
 * SeatingRules::SetRule. ButtonRemoveClick deletes the selected rule by its id. Both reload the
 * list afterwards. SetGuest must run before either button is used, because m_guest starts at 0.
 */
#include "guests/TFormGuestRules.h"

#include "guests/GuestPicker.h"
#include "guests/SeatingRules.h"
#include "store/Statement.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TFormGuestRules::TFormGuestRules(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db))
{
    setObjectName(u"FormGuestRules"_s);
    setWindowTitle(u"座位规则"_s);
    setAccessibleName(u"座位规则"_s);
    setModal(true);
    resize(460, 360);

    LabelGuest = new QLabel(this);
    LabelGuest->setObjectName(u"LabelGuest"_s);
    ListRules = new QListWidget(this);
    ListRules->setObjectName(u"ListRules"_s);
    ListRules->setAccessibleName(u"座位规则"_s);
    ComboKind = new QComboBox(this);
    ComboKind->setObjectName(u"ComboKind"_s);
    ComboKind->setAccessibleName(u"规则"_s);
    // Each kind's enum value is stored as the item's data; ButtonAddClick reads it back with
    // currentData.
    for (SeatingRules::Kind kind : SeatingRules::Kinds())
        ComboKind->addItem(SeatingRules::KindText(kind), int(kind));
    ComboOther = new QComboBox(this);
    ComboOther->setObjectName(u"ComboOther"_s);
    ComboOther->setAccessibleName(u"另一位客人"_s);
    // Editable, so a name can be typed. NoInsert keeps typed text out of the item list, so only
    // guests already listed can be resolved.
    ComboOther->setEditable(true);
    ComboOther->setInsertPolicy(QComboBox::NoInsert);
    ComboOther->setMinimumWidth(180);
    ButtonAdd = new QPushButton(u"添加"_s, this);
    ButtonAdd->setObjectName(u"ButtonAdd"_s);
    ButtonRemove = new QPushButton(u"删除"_s, this);
    ButtonRemove->setObjectName(u"ButtonRemove"_s);
    ButtonClose = new QPushButton(u"关闭"_s, this);
    ButtonClose->setObjectName(u"ButtonClose"_s);
    for (QPushButton* button : {ButtonAdd, ButtonRemove, ButtonClose}) {
        button->setAccessibleName(button->text());
        // With auto-default off, Enter typed into the editable combo does not click one of the
        // buttons.
        button->setAutoDefault(false);
    }
    connect(ButtonAdd, &QPushButton::clicked, this, &TFormGuestRules::ButtonAddClick);
    connect(ButtonRemove, &QPushButton::clicked, this, &TFormGuestRules::ButtonRemoveClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* column = new QVBoxLayout(this);
    column->addWidget(LabelGuest);
    column->addWidget(ListRules, 1);
    auto* adding = new QHBoxLayout;
    // The "与" label's buddy is ComboOther, so the label's shortcut moves focus to the other-guest
    // box.
    QLabel* kindLabel = NamedLabel(u"与"_s, this);
    kindLabel->setBuddy(ComboOther);
    adding->addWidget(kindLabel);
    adding->addWidget(ComboOther, 1);
    adding->addWidget(ComboKind);
    adding->addWidget(ButtonAdd);
    column->addLayout(adding);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonRemove);
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    column->addLayout(buttons);
}

void TFormGuestRules::SetGuest(qint64 guest)
{
    m_guest = guest;
    ComboOther->clear();
    m_name.clear();
    // PickerRows is called with an empty search. The guest himself is kept out of the combo, but
    // his name is stored in m_name for the heading and for the warning about a rule with himself.
    for (const Guest& row : PickerRows(m_db, QString())) {
        if (row.id == guest) {
            m_name = row.name;
            continue;
        }
        ComboOther->addItem(row.name, row.id);
    }
    // Index -1 leaves no other guest preselected, so pressing "添加" without picking anyone ends in
    // a warning.
    ComboOther->setCurrentIndex(-1);
    LabelGuest->setText(u"“%1”的座位规则："_s.arg(m_name));
    reload();
}

void TFormGuestRules::reload()
{
    // The name map is built from the combo, which holds every guest except the shown one. An id
    // missing from the map shows only the kind text with an empty name.
    QHash<qint64, QString> names;
    for (int i = 0; i < ComboOther->count(); ++i)
        names.insert(ComboOther->itemData(i).toLongLong(), ComboOther->itemText(i));
    ListRules->clear();
    for (const SeatingRules::Rule& rule : SeatingRules::RulesOf(m_db, m_guest)) {
        // A rule may have been stored with the shown guest on either side. Example: a rule with
        // guest 7 and other 3, viewed for guest 3, resolves the other party to 7.
        const qint64 other = rule.guest == m_guest ? rule.other : rule.guest;
        auto* item = new QListWidgetItem(
            SeatingRules::KindText(rule.kind) + u"："_s + names.value(other), ListRules);
        // The rule's id is kept on the item so that removal needs no lookup.
        item->setData(Qt::UserRole, rule.id);
    }
    ButtonRemove->setEnabled(ListRules->count() > 0);
}

void TFormGuestRules::ButtonAddClick()
{
    // The guest picked from the list, even among namesakes; typed text picks the first guest of
    // that name.
    const QString typed = ComboOther->currentText().trimmed();
    // A picked item whose text still matches what is shown is kept, which tells namesakes apart.
    // Otherwise findText takes the first exact match. Example: two "李伟" at indices 2 and 5;
    // choosing index 5 keeps 5, while retyping the name resolves to 2.
    int picked = ComboOther->currentIndex();
    if (picked < 0 || ComboOther->itemText(picked) != typed)
        picked = ComboOther->findText(typed);
    if (picked < 0) {
        // The guest's own name is never in the combo, so typing it lands here and gets its own
        // message.
        ShowWarning(!typed.isEmpty() && typed == m_name ? u"不能给客人和自己设座位规则"_s
                                                        : u"请从名单中选择另一位客人"_s);
        return;
    }
    const qint64 other = ComboOther->itemData(picked).toLongLong();
    const int kind = ComboKind->currentData().toInt();
    RunGuarded([&] {
        const QList<SeatingRules::Rule> rules = SeatingRules::RulesOf(m_db, m_guest);
        // The duplicate check matches the other guest on either side of a rule, and only for the
        // same kind. A rule of a different kind is not refused here; it goes on to SetRule.
        const bool known = std::any_of(rules.begin(), rules.end(), [&](const auto& rule) {
            return (rule.guest == other || rule.other == other) && rule.kind == kind;
        });
        if (known) {
            ShowWarning(u"已经有这条座位规则了"_s);
            return;
        }
        SeatingRules::SetRule(m_db, m_guest, other, kind);
        reload();
    });
}

void TFormGuestRules::ButtonRemoveClick()
{
    QListWidgetItem* item = ListRules->currentItem();
    if (!item)
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    RunGuarded([&] {
        // The selected rule is deleted by its stored id and the list is read again. The remove
        // button is disabled whenever the list is empty.
        SeatingRules::RemoveRule(m_db, id);
        reload();
    });
}
