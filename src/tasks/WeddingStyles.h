#pragma once

#include "store/Money.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The catalogue (DEFINE) as the task windows and the wizard use it: the wedding styles an
// entry belongs to and the rule that turns an entry into a task. No windows here.
//
// A style is a number 1..3; an entry's DEFAULT_STYLE and CURRENT_STYLE are sums of the styles'
// bit values (1, 2, 4), so 7 is all three and 0 none.
namespace WeddingStyles {

inline constexpr int Simple = 1;  // "简洁婚礼"
inline constexpr int Fashion = 2; // "时尚婚礼"
inline constexpr int Luxury = 3;  // "豪华婚礼"
// CURRENT_STYLE of an entry chosen for every style (and of every entry the couple adds).
inline constexpr int AllStyles = 7;

// The bit value of a style: 1, 2 or 4; 0 for any other number.
int Bit(int style);
// "简洁婚礼", "时尚婚礼", "豪华婚礼"; empty for any other number.
QString Caption(int style);
// Whether an entry whose CURRENT_STYLE is currentStyle belongs to the style (only the values
// 0..7 are sums of style bits; any other value and any other style number include nothing).
bool Includes(int currentStyle, int style);
// CURRENT_STYLE after the style was checked (its bit added) or unchecked (subtracted).
int Toggled(int currentStyle, int style, bool checked);

} // namespace WeddingStyles

// One catalogue entry (a missing number reads 0, a missing text empty).
struct CatalogueEntry
{
    qint64 id = 0;
    QString name;
    QString content;
    qint64 itemId = 0;
    Money budget;
    int flag = 0;
    int defaultStyle = 0;
    int currentStyle = 0;
    QString url;
    QString go;
    int goImage = 0;
};

// The columns of a task made from an entry; every other column stays empty.
struct CopiedTask
{
    qint64 id = 0;
    QString name;
    QString content;
    qint64 itemId = 0;
    Money budget;
    int flag = 0;
    QString url;
    QString go;
    int goImage = 0;
    qint64 defineId = 0;
};

namespace WeddingStyles {

// Every entry in ID order. Raises SqlError.
QList<CatalogueEntry> ReadCatalogue(const QSqlDatabase& db);
// The entries of a style, in the order given.
QList<CatalogueEntry> EntriesOf(const QList<CatalogueEntry>& entries, int style);

// The copy rule: NAME, CONTENT, ITEM_ID, BUDGET, FLAG, URL, GO and GO_IMAGE from the entry,
// DEFINE_ID the entry's ID, ID the given task id.
CopiedTask CopyToTask(const CatalogueEntry& entry, qint64 taskId);
// Inserts a task made by the copy rule (inside the caller's transaction, if any). Raises
// SqlError.
void InsertTask(const QSqlDatabase& db, const CopiedTask& task);

} // namespace WeddingStyles

// Which entries belong to one style, with the changes held back until Write: the check list of
// the style customisation. Other windows may write the catalogue meanwhile; nothing is open on
// the connection while the changes wait.
class StyleChoice
{
public:
    // Takes the entries (ID order) and the style; drops every held change.
    void Load(const QList<CatalogueEntry>& entries, int style);

    int style() const { return m_style; }
    const QList<CatalogueEntry>& entries() const { return m_entries; }
    bool isChecked(int position) const;
    // Adds or subtracts the style's bit of the entry at position (held back).
    void SetChecked(int position, bool checked);
    // Entries whose CURRENT_STYLE differs from what was loaded: ID -> new CURRENT_STYLE.
    QHash<qint64, int> Changes() const;
    bool hasChanges() const { return !Changes().isEmpty(); }

    // Writes the held changes in one transaction (all or none) and takes them as loaded.
    // Raises SqlError; the changes are then still held.
    void Write(const QSqlDatabase& db);

private:
    int m_style = 0;
    QList<CatalogueEntry> m_entries; // as loaded
    QList<int> m_current;            // CURRENT_STYLE with the held changes
};
