#pragma once

#include "guests/GuestStore.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The rows of the guest picker of the cash-gift ledger. Without a search: the guests whose name
// is not in the ledger yet (a ledger row without a name hides nobody). With a search, even an
// empty one: every guest whose name holds the text literally ("%", "_" and "'" are plain
// characters), those already in the ledger included.
QList<Guest> PickerRows(const QSqlDatabase& db, const std::optional<QString>& search);

// The LIKE pattern that finds text anywhere in a value, with "\" as the escape character.
QString ContainsPattern(const QString& text);
