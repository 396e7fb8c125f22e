#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QXmlStreamReader;

// The values of XLSX cells as a person reads them in a spreadsheet program.
namespace XlsxCells {

// What the cells of a workbook refer to: its shared strings, which of its cell styles show
// numbers as dates, and the day its date numbers count from.
struct Context
{
    QStringList strings;
    QList<bool> dateStyles; // by the cell's style index ("s")
    bool date1904 = false;
};

// The text of an <si> or <is> element the reader stands on: its <t> runs, without the phonetic
// runs (<rPh>). Leaves the reader on the element's end.
QString RichText(QXmlStreamReader& xml);

// The value of the <c> element the reader stands on: numbers without exponent or trailing
// ".0" (telephone numbers are often stored as numbers), dates as "2026-05-01", booleans as
// TRUE and FALSE. Nothing when the cell names a shared string that does not exist.
std::optional<QString> Value(QXmlStreamReader& xml, const Context& context);

// Which cell styles (xf entries of cellXfs in the styles part) show dates.
QList<bool> DateStyles(const QByteArray& stylesPart);

// A date number as its date ("2026-05-01"), with the time when it has one.
QString DateText(double serial, bool date1904);

} // namespace XlsxCells
