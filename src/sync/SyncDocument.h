#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include <stdexcept>

class SyncStop;

// The sync document: the one XML text in which the couple's data travel between this program
// and the portal. Every value is the base64 of its GBK text, so the document is plain ASCII.
//
//   <?xml version="1.0" standalone="yes"?><syn version="2.00">[<cid>CID</cid>]
//   <tab name="task"><row><id>MQ==</id>...</row>...</tab> ... <tab name="cash">...</tab></syn>
//
// Text forms: integers in decimal, money as its shortest "." text, dates "yyyy-MM-dd" followed
// by " hh:mm:ss" when the time is not midnight, NULL as nothing.

// A document that cannot be read (not XML, a value of the wrong shape).
class SyncError : public std::runtime_error
{
public:
    explicit SyncError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One section, <tab name="...">rows</tab>, of a carried table ("TASK", "DEFINE", ...).
// Raises SqlError from the database, SyncError for a table the document does not carry.
QString WriteSyncSection(const QSqlDatabase& db, const QString& table);

// Hands every row of a carried table, in ID order, to onRow as WriteSyncSection writes it: the
// element text of each column in the section's order (base64 with its line breaks). Raises as
// WriteSyncSection does.
void ReadSyncCells(const QSqlDatabase& db, const QString& table,
                   const std::function<void(const std::vector<QByteArray>&)>& onRow);

// The sections in their fixed order: task, define, desk, dispatch, guest, person, cash,
// budget_rule, payment, guest_rule, signin, cash_log.
QString BuildSyncBody(const QSqlDatabase& db);

// The document whose digest is compared with the portal's: prolog, root, body, end tag.
QString HashedSyncDocument(const QString& body);

// The document that is posted: as the hashed form with <cid>cid</cid> after the root tag.
QString PostedSyncDocument(const QString& body, const QString& cid);

// MD5 of the hashed form, 32 upper-case hexadecimal digits.
QString SyncDigest(const QString& hashedDocument);

// Replaces every carried table but DEFINE (TASK, DESK, DISPATCH, GUEST, PERSON, CASH, the budget
// and seating rules, payments, sign-ins and envelope entries) by the rows of their sections;
// sections that are missing leave their table alone, "define" and unknown sections are passed over.
// All or nothing: the whole read is one transaction, and any failure (SyncError, SqlError,
// SyncStopped when stop was requested) leaves every table as it was and is raised.
void ReadSyncDocument(const QSqlDatabase& db, const QString& document, SyncStop* stop = nullptr);

// The same read inside the caller's transaction (it opens none, so the caller lands the rows
// together with its own changes or not at all). withCatalogue also replaces DEFINE from its
// section: a merged document carries the couple's catalogue choices of both machines.
void ReplaceSyncTables(const QSqlDatabase& db, const QString& document, SyncStop* stop,
                       bool withCatalogue);

// Rows of carried tables as a merge holds them: by section name ("task"), then by ID, each row
// the element texts of its section's columns in their fixed order (base64 without line breaks).
using SyncCellRows = std::map<QString, std::map<qint64, QStringList>>;

// Inside the caller's transaction, writes the given rows (the catalogue's too) over the rows of
// their IDs, leaving every other row as it is, then deletes the rows of the given IDs by
// section. Each row is bound as ReplaceSyncTables binds a row it reads, and its cells are
// replaced by what the table now holds (the forms the writer writes, GO_IMAGE derived), so the
// rows read back as FromTables would read them. Lands a merge by what it changed instead of
// rewriting every table. Raises SyncError, SqlError, SyncStopped.
void UpsertSyncCells(const QSqlDatabase& db, SyncCellRows& rows,
                     const std::map<QString, std::vector<qint64>>& deletedIds, SyncStop* stop);
