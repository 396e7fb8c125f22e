#pragma once

#include "protocol/SyncTables.h"
#include "store/Schema.h"

#include <QString>
#include <QVariant>

// The text forms of column values in the sync document, in both directions.
namespace SyncValues {

// The text the writer carries for a stored value of a column of that kind; NULL is empty.
QString TextOf(const QVariant& stored, Schema::Kind kind);

// What the reader binds for the decoded text of a column: the reader's kind decides what an
// empty text means, the column's storage kind how the text is stored. A text the column cannot
// hold (a count that is no whole number, money or a date of another shape) raises SyncError.
QVariant BoundValue(const QString& text, SyncTables::ReadKind readKind, Schema::Kind kind,
                    const QString& column);

// The picture of a restored task's action cell, derived from its catalogue row: 1 for tasks a
// window of the program does, 2 for tasks a portal page does, 0 otherwise.
int GoImageOf(qint64 defineId);

// The element text of a value: base64 of its GBK bytes with CR LF after every 76 characters.
QByteArray Encode(const QString& text);

// The value of an element text; bytes outside the base64 alphabet (line breaks) are skipped.
QString Decode(const QString& elementText);

} // namespace SyncValues
