/*
 * Helpers for merge cells, which are base64 element texts. Cells are found by column position,
 * read as numbers or decoded values, and compacted so that a cell compares equal however the
 * writer broke it into lines.
 */
#include "sync/SyncMergeCells.h"

#include "protocol/Codec.h"
#include "sync/SyncDocument.h"
#include "sync/SyncValues.h"

using namespace Qt::StringLiterals;

namespace SyncMerge::Cells {

const SyncTables::Section& sectionNamed(const QString& name)
{
    const SyncTables::Section* section = SyncTables::FindSection(name);
    Q_ASSERT(section);
    return *section;
}

int columnIndex(const SyncTables::Section& section, const QString& column)
{
    for (size_t i = 0; i < section.columns.size(); ++i) {
        if (section.columns[i].name == column)
            return int(i);
    }
    return -1;
}

QString compact(QString text)
{
    // Most cells carry no breaks or spaces, so checking first skips the removals for them.
    if (text.contains(u'\n') || text.contains(u'\r') || text.contains(u' ')) {
        text.remove(u'\n');
        text.remove(u'\r');
        text.remove(u' ');
    }
    return text;
}

QString encoded(const QString& value)
{
    return compact(QString::fromLatin1(SyncValues::Encode(value)));
}

qint64 numberOf(const QString& cell)
{
    if (cell.isEmpty())
        return 0;
    bool ok = false;
    // Base64 is decoded and trimmed before the number is read: "MTI=" decodes to "12" and gives
    // 12. Text that is not digits makes ok false and raises.
    const qint64 number = DecodeBase64(cell.toLatin1()).trimmed().toLongLong(&ok);
    if (!ok)
        throw SyncError(u"'"_s + SyncValues::Decode(cell) + u"' is not a whole number"_s);
    return number;
}

QString numberCell(qint64 number)
{
    return encoded(QString::number(number));
}

QString decodedCell(const SyncTables::Section& section, const QStringList& cells,
                    const QString& column)
{
    const int index = columnIndex(section, column);
    // A column missing from the section gives an empty value rather than an out-of-range read.
    return index < 0 ? QString() : SyncValues::Decode(cells.at(index));
}

} // namespace SyncMerge::Cells
