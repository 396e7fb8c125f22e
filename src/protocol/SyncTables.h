#pragma once

#include <QString>

#include <vector>

// The tables the sync document carries, in the order the document lists them, with the
// columns of each in the order of their elements. The client's writer and reader and the
// portal's check of a posted document all read this one list.
namespace SyncTables {

// How the reader turns a decoded value into what it binds.
enum class ReadKind
{
    Count,  // empty becomes "0"
    Text,   // empty stays an empty text
    Date,   // empty binds NULL
    Derived // not read from the document (TASK.GO_IMAGE follows DEFINE_ID)
};

struct Column
{
    QString name; // upper case, as in the schema; the element is its lower-case form
    ReadKind kind;
};

struct Section
{
    QString name;  // the section's name attribute ("task")
    QString table; // the table it carries ("TASK")
    std::vector<Column> columns;
    bool restored; // false for "define": a restore never replaces the catalogue
};

// task, define, desk, dispatch, guest, person, cash, budget_rule, payment, guest_rule,
// invitation, signin, cash_log.
const std::vector<Section>& Sections();

// The section of that name (exact, letter case included), or nullptr.
const Section* FindSection(const QString& name);

} // namespace SyncTables
