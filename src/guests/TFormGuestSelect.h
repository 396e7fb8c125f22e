#pragma once

#include "guests/GuestStore.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QLineEdit;
class QMenu;
class QStandardItemModel;
class QTableView;

// "选择客人": the guest picker of the ledger. It lists the guests not yet in the ledger until a
// search is typed; the search then finds every guest whose name holds the text. A click on a
// guest offers "选择此客人", which closes the picker with that guest chosen.
class TFormGuestSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TFormGuestSelect(QSqlDatabase db, QWidget* parent = nullptr);

    // Reads the rows again with the search in force (a search of an earlier opening stays).
    void Prepare();
    // The guest chosen with "选择此客人" in this opening.
    const std::optional<Guest>& chosen() const { return m_chosen; }

    // On every change of the search edit.
    void EditSearchChange(const QString& text);
    // "选择此客人".
    void ChooseGuestClick();

private:
    void reload();

    QSqlDatabase m_db;
    std::optional<QString> m_search; // none: the guests not in the ledger
    QList<Guest> m_rows;
    std::optional<Guest> m_chosen;
    QLineEdit* EditSearch = nullptr;
    QStandardItemModel* m_model = nullptr;
    QTableView* DBGrid = nullptr;
    QMenu* MenuChoose = nullptr;
};
