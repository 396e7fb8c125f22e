/*
 * Chooses which guests get a name plate and previews the report. Prepare refills the check list
 * from GuestStore rows with every guest checked. checkedIds collects the ids of the checked items
 * in list order. ButtonPrintClick refuses an empty choice, announces the count and then previews
 * NamePlateReport::render for those ids.
 */
#include "guests/TFormSelectGuest.h"

#include "guests/GuestReports.h"
#include "guests/GuestStore.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/ReportPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The guest id sits under UserRole on each item.
constexpr int kIdRole = Qt::UserRole;
}

TFormSelectGuest::TFormSelectGuest(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(std::move(db))
{
    setObjectName(u"FormSelectGuest"_s);
    setWindowTitle(u"选择打印哪些客人的名牌"_s);
    // These flags give the window a title and a close button only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(266, 506);
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(u"请选择需要打印名牌的客人："_s, this);
    column->addWidget(label);
    CheckListGuests = new QListWidget(this);
    CheckListGuests->setObjectName(u"CheckListGuests"_s);
    CheckListGuests->setAccessibleName(u"客人"_s);
    column->addWidget(CheckListGuests, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonPrint = new QPushButton(u"打印"_s, this);
    ButtonPrint->setObjectName(u"ButtonPrint"_s);
    ButtonClose = new QPushButton(u"关闭"_s, this);
    ButtonClose->setObjectName(u"ButtonClose"_s);
    for (QPushButton* button : {ButtonPrint, ButtonClose}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(ButtonPrint, &QPushButton::clicked, this, &TFormSelectGuest::ButtonPrintClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSelectGuest::Prepare()
{
    // Clearing first keeps a repeated Prepare from listing guests twice. If the read fails, the
    // list stays empty.
    CheckListGuests->clear();
    QList<Guest> guests;
    RunGuarded([&] { guests = GuestStore(m_db).rows(); });
    for (const Guest& guest : std::as_const(guests)) {
        auto* item = new QListWidgetItem(guest.name, CheckListGuests);
        item->setData(kIdRole, guest.id);
        // ItemIsUserCheckable lets the user tick and untick each guest.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

QList<qint64> TFormSelectGuest::checkedIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < CheckListGuests->count(); ++i) {
        const QListWidgetItem* item = CheckListGuests->item(i);
        if (item->checkState() == Qt::Checked)
            ids.append(item->data(kIdRole).toLongLong());
    }
    return ids;
}

void TFormSelectGuest::ButtonPrintClick()
{
    const QList<qint64> ids = checkedIds();
    // With nothing checked, nothing is rendered; the user gets an info message instead.
    if (ids.isEmpty()) {
        ShowInfo(u"请至少选择1个嘉宾"_s);
        return;
    }
    // The announcement is shown before rendering. A failure during rendering or the preview is
    // handled inside RunGuarded.
    ShowInfo(NamePlateReport::announcement(int(ids.size())));
    RunGuarded([&] { ShowReportPreview(NamePlateReport::render(m_db, ids), this); });
}
