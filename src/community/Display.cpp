/*
 * Builds the bubble dialog's check box and close button, and handles that one button. Closing
 * first reports that the hints are off for this run. Then, if the box is ticked, it stores a
 * display-hint value of "0" through AccountParams, and a store error becomes a warning rather than
 * stopping the close.
 */
#include "community/Display.h"

#include "store/AccountParams.h"
#include "store/SqlError.h"
#include "widgets/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormDisplay::TFormDisplay(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(db), m_never(new QCheckBox(u"下次登录不再出现此浮动提示框"_s, this))
{
    setObjectName(u"FormDisplay"_s);
    setWindowTitle(u"Velamo"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_never->setObjectName(u"CheckNeverShow"_s);
    auto* close = new QPushButton(u"关闭"_s, this);
    close->setObjectName(u"ButtonClose"_s);
    connect(close, &QPushButton::clicked, this, &TFormDisplay::ButtonCloseClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(m_never);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormDisplay::ButtonCloseClick()
{
    // The signal goes out before the store is touched, so the bubbles go away for this run even
    // when saving the choice fails.
    emit hintsTurnedOff();
    // Only a ticked box writes to the store.
    if (m_never->isChecked()) {
        try {
            AccountParams(m_db).addIfMissing(AccountParams::DisplayHint, u"0"_s);
        } catch (const SqlError& error) {
            ShowWarning(error.message());
        }
    }
    // This runs after a warning too, so this button always ends the dialog with OK.
    accept();
}
