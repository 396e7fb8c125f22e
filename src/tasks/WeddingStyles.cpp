/*
 * Converts between style numbers and the bit sums stored in CURRENT_STYLE, reads the DEFINE
 * catalogue and copies an entry into a TASK row. It also holds one style's check-list edits.
 * StyleChoice keeps the entries as loaded beside a parallel list of edited CURRENT_STYLE values,
 * matched by position. Changes compares the two lists, and Write stores the differences and then
 * adopts them as loaded. Load must come before the other StyleChoice calls.
 */
#include "tasks/WeddingStyles.h"

#include "store/Statement.h"
#include "store/Transaction.h"

using namespace Qt::StringLiterals;

namespace WeddingStyles {

int Bit(int style)
{
    // Luxury (3) gives 1 << 2 = 4; 0 and 4 fall outside the range and give 0.
    return style >= Simple && style <= Luxury ? 1 << (style - 1) : 0;
}

QString Caption(int style)
{
    switch (style) {
    case Simple:
        return u"简洁婚礼"_s;
    case Fashion:
        return u"时尚婚礼"_s;
    case Luxury:
        return u"豪华婚礼"_s;
    default:
        return QString();
    }
}

bool Includes(int currentStyle, int style)
{
    // Example: 5 (Simple plus Luxury) with Fashion gives 5 & 2 = 0, so it is not included;
    // negative values and values above 7 are rejected before the mask.
    return currentStyle >= 0 && currentStyle <= AllStyles && (currentStyle & Bit(style)) != 0;
}

int Toggled(int currentStyle, int style, bool checked)
{
    // Plain addition or subtraction of the bit: 5 checked for Fashion gives 7, and 7 unchecked for
    // Simple gives 6.
    return checked ? currentStyle + Bit(style) : currentStyle - Bit(style);
}

QList<CatalogueEntry> ReadCatalogue(const QSqlDatabase& db)
{
    Statement s(db, u"SELECT ID, NAME, CONTENT, ITEM_ID, BUDGET, FLAG, DEFAULT_STYLE, "
                    "CURRENT_STYLE, URL, [GO], GO_IMAGE FROM DEFINE ORDER BY ID"_s);
    QList<CatalogueEntry> entries;
    for (s.exec(); s.next();) {
        // Column positions follow the field order of CatalogueEntry, which this aggregate
        // initialisation relies on.
        entries.append({s.integer(0), s.text(1), s.text(2), s.integer(3), s.money(4),
                        int(s.integer(5)), int(s.integer(6)), int(s.integer(7)), s.text(8),
                        s.text(9), int(s.integer(10))});
    }
    return entries;
}

QList<CatalogueEntry> EntriesOf(const QList<CatalogueEntry>& entries, int style)
{
    QList<CatalogueEntry> chosen;
    for (const CatalogueEntry& entry : entries) {
        if (Includes(entry.currentStyle, style))
            chosen.append(entry);
    }
    return chosen;
}

CopiedTask CopyToTask(const CatalogueEntry& entry, qint64 taskId)
{
    // Fields are in CopiedTask declaration order; the entry's ID becomes defineId, and the entry's
    // two style columns are not copied.
    return {taskId,     entry.name, entry.content, entry.itemId,  entry.budget,
            entry.flag, entry.url,  entry.go,      entry.goImage, entry.id};
}

// A missing text is copied as an empty text, never as NULL.
static QString textOf(const QString& text)
{
    return text.isNull() ? u""_s : text;
}

void InsertTask(const QSqlDatabase& db, const CopiedTask& task)
{
    Statement(db, u"INSERT INTO TASK (ID, NAME, CONTENT, ITEM_ID, BUDGET, FLAG, URL, [GO], "
                  "GO_IMAGE, DEFINE_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s)
        .bind(task.id)
        .bind(textOf(task.name))
        .bind(textOf(task.content))
        .bind(task.itemId)
        .bind(task.budget)
        .bind(task.flag)
        .bind(textOf(task.url))
        .bind(textOf(task.go))
        .bind(task.goImage)
        .bind(task.defineId)
        .exec();
}

} // namespace WeddingStyles

void StyleChoice::Load(const QList<CatalogueEntry>& entries, int style)
{
    m_style = style;
    m_entries = entries;
    m_current.clear();
    for (const CatalogueEntry& entry : entries)
        m_current.append(entry.currentStyle);
}

bool StyleChoice::isChecked(int position) const
{
    return WeddingStyles::Includes(m_current.at(position), m_style);
}

void StyleChoice::SetChecked(int position, bool checked)
{
    m_current[position] = WeddingStyles::Toggled(m_current.at(position), m_style, checked);
}

QHash<qint64, int> StyleChoice::Changes() const
{
    QHash<qint64, int> changes;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_current.at(i) != m_entries.at(i).currentStyle)
            changes.insert(m_entries.at(i).id, m_current.at(i));
    }
    return changes;
}

void StyleChoice::Write(const QSqlDatabase& db)
{
    const QHash<qint64, int> changes = Changes();
    if (changes.isEmpty())
        return;
    Transaction transaction(db);
    Statement update(db, u"UPDATE DEFINE SET CURRENT_STYLE = ? WHERE ID = ?"_s);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        update.bind(it.value()).bind(it.key()).exec();
    transaction.commit();
    // Adopted only after commit, so a raise from exec or commit leaves both the loaded values and
    // the held changes as they were.
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i].currentStyle = m_current.at(i);
}
