/*
 * Shows the wedding-style catalogue entries as one check list and keeps the ticks in m_choice
 * until "确定". Prepare reads the catalogue, loads m_choice for the style and fills the list with
 * m_filling set. Later clicks go through ListItemChange into m_choice, matched by row.
 * ButtonOkClick closes only when the guarded Write of m_choice succeeds. The selection window is
 * created on first use and its tasksChanged is forwarded; after it closes, the list is refilled
 * for the same style.
 */
#include "tasks/TFormStyleDiy.h"

#include "tasks/TFormSelectTask.h"
#include "widgets/ActionGuard.h"
#include "widgets/CheckListClicks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormStyleDiy::TFormStyleDiy(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(u"FormStyleDiy"_s);
    setWindowTitle(u"自定义结婚事项"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* heading = new QLabel(u"自定义您结婚需要办理的事项"_s, this);
    heading->setObjectName(u"LabelTitle"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    CheckListStyle = new QListWidget(this);
    CheckListStyle->setObjectName(u"CheckListStyle"_s);
    CheckListStyle->setAccessibleName(u"结婚事项"_s);
    CheckListStyle->setWordWrap(true);
    connect(CheckListStyle, &QListWidget::itemChanged, this, &TFormStyleDiy::ListItemChange);
    TakeDoubleClickAsTwoClicks(CheckListStyle);

    auto* advanced = new QPushButton(u"高级..."_s, this);
    advanced->setObjectName(u"LinkAdvanced"_s);
    advanced->setFlat(true);
    advanced->setCursor(Qt::PointingHandCursor);
    advanced->setProperty("link", true);
    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"ButtonOk"_s);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"ButtonCancel"_s);
    for (QPushButton* button : {advanced, ok, cancel}) {
        button->setAccessibleName(button->text());
        // No button is auto-default, so Enter in the list does not press whichever button last had
        // focus.
        button->setAutoDefault(false);
    }
    connect(advanced, &QPushButton::clicked, this, &TFormStyleDiy::LinkAdvancedClick);
    connect(ok, &QPushButton::clicked, this, &TFormStyleDiy::ButtonOkClick);
    connect(cancel, &QPushButton::clicked, this, &TFormStyleDiy::ButtonCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(advanced);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(heading);
    column->addWidget(CheckListStyle, 1);
    column->addLayout(buttons);
    resize(520, 560);
}

void TFormStyleDiy::Prepare(int style)
{
    QList<CatalogueEntry> entries;
    // If the guarded read fails before assigning, entries stays empty and the list shows nothing.
    RunGuarded([&] { entries = WeddingStyles::ReadCatalogue(m_db); });
    m_choice.Load(entries, style);
    // Creating items and setting their check state raise itemChanged; the flag makes
    // ListItemChange ignore those, so only the person's clicks reach m_choice.
    m_filling = true;
    CheckListStyle->clear();
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries.at(i).content, CheckListStyle);
        // Row i of the list is entries.at(i), and ListItemChange relies on that, so the list must
        // never be re-sorted or have rows inserted.
        item->setData(Qt::UserRole, entries.at(i).id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_choice.isChecked(i) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TFormStyleDiy::ListItemChange(QListWidgetItem* item)
{
    if (m_filling)
        return;
    // The row doubles as the index into m_choice as loaded by Prepare, e.g. the third row updates
    // choice 2.
    m_choice.SetChecked(CheckListStyle->row(item), item->checkState() == Qt::Checked);
}

void TFormStyleDiy::ButtonOkClick()
{
    // Accepts only when the write reports success; otherwise the dialog stays open and the changes
    // held in m_choice are kept.
    if (RunGuarded([this] { m_choice.Write(m_db); }))
        accept();
}

void TFormStyleDiy::ButtonCancelClick()
{
    reject();
}

void TFormStyleDiy::setSelectionWindow(TFormSelectTask* window)
{
    m_selection = window;
    // UniqueConnection keeps one forwarding even when the same window is set again.
    connect(window, &TFormSelectTask::tasksChanged, this, &TFormStyleDiy::tasksChanged,
            Qt::UniqueConnection);
}

TFormSelectTask* TFormStyleDiy::selectionWindow()
{
    // Created with this dialog as its parent, so the dialog owns it and later calls reuse it.
    if (!m_selection)
        setSelectionWindow(new TFormSelectTask(m_db, this));
    return m_selection;
}

void TFormStyleDiy::LinkAdvancedClick()
{
    TFormSelectTask* window = selectionWindow();
    // Refills the window's lists from the database before every showing, because other windows may
    // have changed the tasks.
    window->Prepare();
    window->exec();
    // What the selection window wrote is the new starting point; unconfirmed changes here go.
    Prepare(m_choice.style());
}
