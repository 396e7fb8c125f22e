/*
 * Defines the sync document's sections once, each with its table's columns and how an empty value
 * is read, and lets callers look a section up by name. The vector is built on the first call to
 * Sections(), and every later call and FindSection() read that same vector, so a returned pointer
 * stays valid for the rest of the run. Sections and columns are listed in document order, so
 * inserting an entry in the middle changes what is written and read.
 */
#include "protocol/SyncTables.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SyncTables {

namespace {

// Shorthands for a column whose empty value reads as "0", as an empty text, or as NULL.
Column count(const QString& name)
{
    return {name, ReadKind::Count};
}
Column text(const QString& name)
{
    return {name, ReadKind::Text};
}
Column date(const QString& name)
{
    return {name, ReadKind::Date};
}

std::vector<Section> makeSections()
{
    // Column kinds decide empty values. GUEST.INVITE_SEATS and INVITATION.SEATS are Count, so an
    // empty element reads as 0, the value that falls back to the invitation's or the party's own
    // count. WEDDING_DATE and REPLY_BY are Text, so an empty one stays an empty text rather than
    // NULL. TASK.GO_IMAGE is Derived and is never read from the document, and DEFINE is the only
    // section with restored false.
    return {
        {u"task"_s,
         u"TASK"_s,
         {count(u"ID"_s),
          text(u"NAME"_s),
          text(u"CONTENT"_s),
          count(u"ITEM_ID"_s),
          count(u"FLAG"_s),
          count(u"STATUS"_s),
          text(u"PERSONS"_s),
          date(u"BEGIN_DATE"_s),
          date(u"END_DATE"_s),
          text(u"BUDGET"_s),
          text(u"FACT"_s),
          text(u"REMARK"_s),
          date(u"OPER_DATE"_s),
          text(u"OPER_USER"_s),
          count(u"DEFINE_ID"_s),
          text(u"URL"_s),
          text(u"GO"_s),
          {u"GO_IMAGE"_s, ReadKind::Derived}},
         true},
        {u"define"_s,
         u"DEFINE"_s,
         {count(u"ID"_s), text(u"NAME"_s), text(u"CONTENT"_s), count(u"ITEM_ID"_s),
          text(u"BUDGET"_s), count(u"FLAG"_s), count(u"DEFAULT_STYLE"_s), count(u"CURRENT_STYLE"_s),
          text(u"URL"_s), text(u"GO"_s), count(u"GO_IMAGE"_s)},
         false},
        {u"desk"_s,
         u"DESK"_s,
         {count(u"ID"_s), text(u"NAME"_s), count(u"LEFT"_s), count(u"TOP"_s), count(u"SEATS"_s)},
         true},
        {u"dispatch"_s,
         u"DISPATCH"_s,
         {count(u"ID"_s), count(u"TASK_ID"_s), count(u"PERSON_ID"_s)},
         true},
        {u"guest"_s,
         u"GUEST"_s,
         {count(u"ID"_s), text(u"NAME"_s), count(u"FLAG"_s), count(u"RELATION"_s), count(u"COME"_s),
          count(u"PEOPLE"_s), text(u"TEL"_s), text(u"EMAIL"_s), count(u"DESK"_s),
          count(u"LOCKED"_s), text(u"INVITE_TOKEN"_s), count(u"INVITE_SEATS"_s),
          text(u"DIET"_s), text(u"WISHES"_s), count(u"REPLY_ANSWER"_s), text(u"REPLY_VIEWED"_s),
          text(u"REPLY_TIME"_s), count(u"REPLY_SEQ"_s), text(u"EDITED"_s), text(u"INVITE_SENT"_s)},
         true},
        {u"person"_s,
         u"PERSON"_s,
         {count(u"ID"_s), text(u"NAME"_s), text(u"MOBILE"_s), text(u"EMAIL"_s), count(u"STATUS"_s)},
         true},
        {u"cash"_s,
         u"CASH"_s,
         {count(u"ID"_s), text(u"NAME"_s), count(u"FLAG"_s), count(u"RELATION"_s),
          count(u"CASH"_s)},
         true},
        // Budget rules and payments come after the original seven sections: a reader that
        // does not know a section passes it over, so older programs read these documents.
        {u"budget_rule"_s,
         u"BUDGET_RULE"_s,
         {count(u"ID"_s), count(u"TASK_ID"_s), count(u"RULE"_s), text(u"PRICE"_s),
          count(u"WITH_UNDECIDED"_s), date(u"OPER_DATE"_s)},
         true},
        {u"payment"_s,
         u"PAYMENT"_s,
         {count(u"ID"_s), count(u"TASK_ID"_s), text(u"NAME"_s), text(u"AMOUNT"_s),
          date(u"DUE_DATE"_s), date(u"PAID_DATE"_s), date(u"OPER_DATE"_s)},
         true},
        // Seating rules between guests.
        {u"guest_rule"_s,
         u"GUEST_RULE"_s,
         {count(u"ID"_s), count(u"GUEST_ID"_s), count(u"OTHER_ID"_s), count(u"KIND"_s)},
         true},
        // The invitation the portal shows the guests (protocol/Invitation.h).
        {u"invitation"_s,
         u"INVITATION"_s,
         {count(u"ID"_s), text(u"GROOM"_s), text(u"BRIDE"_s), text(u"WEDDING_DATE"_s),
          text(u"LUNAR"_s), text(u"WEDDING_TIME"_s), text(u"PLACE"_s), text(u"ADDRESS"_s),
          text(u"WORDS"_s), text(u"REPLY_BY"_s), count(u"SEATS"_s)},
         true},
        // The wedding day's sign-ins and envelope entries, so that the desks of one account on
        // two machines add up.
        {u"signin"_s,
         u"SIGNIN"_s,
         {count(u"ID"_s), count(u"GUEST_ID"_s), count(u"PEOPLE"_s), date(u"ARRIVED"_s),
          count(u"WALK_IN"_s), date(u"OPER_DATE"_s)},
         true},
        {u"cash_log"_s,
         u"CASH_LOG"_s,
         {count(u"ID"_s), count(u"CASH_ID"_s), count(u"GUEST_ID"_s), text(u"AMOUNT"_s),
          count(u"KIND"_s), date(u"OPER_DATE"_s)},
         true},
    };
}

} // namespace

const std::vector<Section>& Sections()
{
    // A function-local static is initialised once, thread-safely under C++11 rules, on first use.
    static const std::vector<Section> sections = makeSections();
    return sections;
}

const Section* FindSection(const QString& name)
{
    const auto& all = Sections();
    // Linear search over the thirteen sections, comparing the whole name with letter case; "Guest"
    // finds nothing.
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Section& s) { return s.name == name; });
    return found == all.end() ? nullptr : &*found;
}

} // namespace SyncTables
