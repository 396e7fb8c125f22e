#pragma once

#include <QList>
#include <QListWidget>
#include <QSqlDatabase>

// The preparer check list: one check item per preparer, in preparer order (PERSON.ID), its
// text the preparer's NAME, with the parallel list of their ids. Item i belongs to id i. Items
// are only checked or unchecked (never grey).
//
// A click on an item's box (or Space) asks first: toggleRequested(row, checked) is emitted with
// the state the user wants, and the box changes only if the window accepts it by calling
// setChecked. So a window that refuses (no task chosen) or fails to write keeps the box as it
// was, and setChecked from code never asks.
//
//     connect(list, &PreparerCheckList::toggleRequested, this, [this](int row, bool checked) {
//         if (RunGuarded([&] { ...write... }))
//             list->setChecked(row, checked);
//     });
//
// Used by the assignment window, the preparer picker and the wizard's preparer page.
class PreparerCheckList : public QListWidget
{
    Q_OBJECT

public:
    explicit PreparerCheckList(QWidget* parent = nullptr);

    // Lays the items out in that many columns, row by row (1: one under the other).
    void setColumns(int columns);

    // Empties both lists and fills them from PERSON. Raises SqlError.
    void Load(const QSqlDatabase& db);

    qint64 idAt(int row) const { return m_ids.at(row); }
    const QList<qint64>& ids() const { return m_ids; }
    // The row of a preparer, or -1.
    int rowOf(qint64 personId) const { return int(m_ids.indexOf(personId)); }

    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // Checks exactly the preparers listed (ids not in the list are ignored).
    void setCheckedIds(const QList<qint64>& personIds);
    void uncheckAll() { setCheckedIds({}); }
    // The checked preparers and their names, in list order.
    QList<qint64> checkedIds() const;
    QStringList checkedNames() const;

signals:
    void toggleRequested(int row, bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    QList<qint64> m_ids;
    int m_columns = 1;
};
