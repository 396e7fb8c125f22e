#pragma once

#include "guests/GuestCodes.h"

#include <QComboBox>
#include <QString>

// The drop-downs of the guest list and the ledger: the items of a code table with the codes as
// item data, and no choice at first.
inline QComboBox* MakeCodeBox(const QList<GuestCodes::Choice>& choices, const QString& name,
                              const QString& accessibleName, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    for (const GuestCodes::Choice& choice : choices)
        box->addItem(choice.text, choice.code);
    box->setCurrentIndex(-1);
    return box;
}

// The code chosen in a drop-down, 0 when there is none.
inline int ChosenCode(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}
