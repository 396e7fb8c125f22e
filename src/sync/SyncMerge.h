#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The three-way merge of sync documents: the base (what this machine and the portal last
// agreed on), the local data and the portal's copy, row by row, by table and ID. No database
// and no network here: documents in, a document out.
namespace SyncMerge {

// The rows of one carried table by ID. A row holds the element texts of its section's columns
// in their fixed order: base64 as the document carries it, line breaks removed.
using Rows = std::map<qint64, QStringList>;
// Settings by key (PARAM); the sync document itself never carries them.
using Params = std::map<QString, QString>;

struct Document
{
    std::map<QString, Rows> tables; // by section name ("task"); only the sections carried
    std::optional<Params> params;
};

// Reads a sync document (hashed or posted form). Raises SyncError for text that is not
// well-formed XML, a column element holding elements, an ID that is no whole number, or two
// rows of one table under one ID.
Document Parse(const QString& document);

// The document BuildSyncBody would write from the tables, as Parse reads it, read straight from
// the tables. Raises SqlError, and SyncError as Parse does.
Document FromTables(const QSqlDatabase& db);

// The body of a document as BuildSyncBody writes it: its carried sections in the fixed order,
// rows in ID order, each cell's base64 broken into lines as the writer breaks it.
QString Body(const Document& document);

// A row that both sides changed; the merged document holds the side that won.
struct Conflict
{
    QString section; // "task", "guest", ...
    qint64 id = 0;
    QString name; // the row's NAME, decoded; empty for tables without one
};

struct Result
{
    Document merged;
    std::vector<Conflict> conflicts;
    int renumbered = 0; // local rows that took a fresh id
};

// Merges local and portal against base:
// - a row added, changed or deleted on one side only takes that side; the same change on both
//   sides is taken once;
// - a row changed on both sides takes the later OPER_DATE where the table has one, else the
//   local change; a delete against a change keeps the changed row (both are conflicts);
// - rows added on both sides under one ID are both kept: the local row takes a fresh id above
//   every id of the three documents, and the local rows that refer to it follow
//   (TASK.DEFINE_ID, DISPATCH.TASK_ID, DISPATCH.PERSON_ID, GUEST.DESK). The head table (DESK 0)
//   and a catalogue row of the same NAME are one row on both sides, not two;
// - DISPATCH rows whose task or preparer is gone are dropped and every task's PERSONS is
//   rebuilt from the merged assignments (PERSONS and the derived GO_IMAGE are not compared);
// - PARAM merges by key with the same rules, when both sides carry it.
// A section carried by one side only is taken from that side.
Result Merge(const Document& base, const Document& local, const Document& portal);

// Merges local and portal when no base was kept (an account file from before bases were kept,
// a portal set up afresh): against an empty base, so that nothing is deleted, since a delete
// cannot be told from an add. Every row of both sides is kept:
// - rows under one ID on both sides are one row when they are the same entry (as in Merge, and
//   in every table with a NAME, the same NAME); otherwise both are kept and the local row takes
//   a fresh id, as rows added on both sides do;
// - one row that differs between the sides takes the usual rule (later OPER_DATE, else local),
//   and what the winner leaves blank (empty, or zero) takes the other side's value, so a remark
//   typed on one side only is kept; where both sides hold different values the row is a
//   conflict;
// - PARAM merges by key as in Merge against no settings.
Result MergeWithoutBase(const Document& local, const Document& portal);

// How a conflict is named to the couple: "宾客“王芳”".
QString ConflictName(const Conflict& conflict);

// The status line text for rows both machines changed, naming them: as many whole names as fit
// one line, then how many there are in all.
QString MergeNoticeText(const QStringList& names);

} // namespace SyncMerge
