#pragma once

#include <QString>

#include <vector>

// The tables the sync document carries, in the order the document lists them, with the
// columns of each in the order of their elements.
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

// task, define, desk, dispatch, guest, person, cash, budget_rule, payment, guest_rule.
const std::vector<Section>& Sections();

// The section of that name (exact, letter case included), or nullptr.
const Section* FindSection(const QString& name);

// The picture of a restored task's action cell, derived from its catalogue row: 1 for tasks a
// window of the program does, 2 for tasks a portal page does, 0 otherwise.
int GoImageOf(qint64 defineId);

} // namespace SyncTables
