#pragma once

#include "protocol/SyncTables.h"
#include "sync/SyncMerge.h"

#include <QString>
#include <QStringList>

// The cells of the merge's rows: element texts of the sync document, base64 without line
// breaks. Shared by the document reading and the merge.
namespace SyncMerge::Cells {

const SyncTables::Section& sectionNamed(const QString& name);
// The position of a column in its section's rows, -1 when the section has no such column.
int columnIndex(const SyncTables::Section& section, const QString& column);
// The element text without the line breaks the writer puts into long values.
QString compact(QString text);
// The cell of a value.
QString encoded(const QString& value);
// An ID or reference cell as a number; an empty cell is 0, as the reader takes it. Raises
// SyncError for anything but a whole number.
qint64 numberOf(const QString& cell);
QString numberCell(qint64 number);
// The value of a column of a row, decoded; empty when the section has no such column.
QString decodedCell(const SyncTables::Section& section, const QStringList& cells,
                    const QString& column);

} // namespace SyncMerge::Cells
