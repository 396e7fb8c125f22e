/*
 * Moves guests between the database and spreadsheet tables. Import takes two steps: Plan finds the
 * title row, maps sheet columns to guest columns by normalised title, checks each row and puts it
 * in add or skipped, testing duplicates against the database and against earlier rows of the file.
 * Apply then takes a backup and inserts the planned rows in one transaction with consecutive fresh
 * ids. Export builds a title row and one row per guest or gift, writing codes as their table
 * texts, which Plan's readers accept again.
 */
#include "guests/GuestSpreadsheet.h"

#include "guests/CashLedger.h"
#include "guests/GuestCodes.h"
#include "store/Backups.h"
#include "store/DataModule.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace GuestSpreadsheet {

namespace {

// A name, telephone or e-mail longer than this is skipped with a reason rather than cut short;
// length counts QString units.
constexpr int kTextLimit = 50; // the width of the text columns of GUEST

const QString kName = u"NAME"_s;
const QString kFlag = u"FLAG"_s;
const QString kRelation = u"RELATION"_s;
const QString kCome = u"COME"_s;
const QString kPeople = u"PEOPLE"_s;
const QString kTel = u"TEL"_s;
const QString kEmail = u"EMAIL"_s;

// Titles without blanks, colons or case.
QString normalTitle(const QString& title)
{
    // Lower-casing and then stripping blanks, underscores, hyphens and both kinds of colon turns
    // "Guest Name:" and "guest_name" alike into "guestname".
    QString normal = title.toLower();
    normal.remove(u' ').remove(u'_').remove(u'-').remove(u':').remove(u'：');
    // Also strips the ideographic space, which the list above leaves in.
    normal.remove(u'\u3000');
    return normal;
}

const QHash<QString, QString>& titles()
{
    // add normalises every alias too, so aliases and sheet titles meet in one form; "e-mail" and
    // "email" both become "email" for the same column.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const auto add = [&m](const QString& column, const QStringList& names) {
            for (const QString& name : names)
                m.insert(normalTitle(name), column);
        };
        add(kName, {u"姓名"_s, u"嘉宾姓名"_s, u"客人姓名"_s, u"宾客姓名"_s, u"名字"_s, u"嘉宾"_s,
                    u"客人"_s, u"name"_s, u"guest"_s, u"guest name"_s, u"full name"_s});
        add(kFlag, {u"所属"_s, u"哪方"_s, u"男方女方"_s, u"side"_s, u"flag"_s});
        add(kRelation, {u"关系"_s, u"relation"_s, u"relationship"_s});
        add(kCome, {u"是否参加"_s, u"参加"_s, u"出席"_s, u"是否出席"_s, u"attendance"_s,
                    u"attending"_s, u"rsvp"_s, u"come"_s});
        add(kPeople, {u"人数"_s, u"people"_s, u"persons"_s, u"party size"_s, u"count"_s});
        add(kTel, {u"电话"_s, u"手机"_s, u"联系电话"_s, u"电话号码"_s, u"手机号"_s, u"tel"_s,
                   u"phone"_s, u"mobile"_s, u"telephone"_s});
        add(kEmail, {u"email"_s, u"e-mail"_s, u"邮箱"_s, u"电子邮件"_s, u"电子邮箱"_s, u"mail"_s});
        return m;
    }();
    return map;
}

QString cell(const QVariantList& row, int column)
{
    // A column index of -1 or past the row's end gives an empty string, so an absent optional
    // column reads as blank and the code readers turn it into 0.
    return column >= 0 && column < row.size() ? row.at(column).toString().trimmed() : QString();
}

bool isBlank(const QVariantList& row)
{
    for (const QVariant& value : row) {
        if (!value.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

// Which guest column each sheet column fills (the first of two columns with one title wins).
struct ColumnMap
{
    QHash<QString, int> columns;
    QStringList ignored;
    int of(const QString& column) const { return columns.value(column, -1); }
};

ColumnMap mapColumns(const QVariantList& titleRow)
{
    ColumnMap map;
    for (int i = 0; i < titleRow.size(); ++i) {
        const QString title = titleRow.at(i).toString().trimmed();
        const QString column = ColumnOfTitle(title);
        // A title whose column is already taken goes to ignored, as does a non-empty title that
        // names nothing; blank titles are dropped without note.
        if (!column.isEmpty() && !map.columns.contains(column))
            map.columns.insert(column, i);
        else if (!title.isEmpty())
            map.ignored.append(title);
    }
    return map;
}

QString duplicateKey(const QString& name, const QString& tel)
{
    // QChar(0) separates the parts, so name "AB" with telephone "C" differs from name "A" with
    // telephone "BC".
    return name.trimmed() + QChar(0) + tel.trimmed();
}

QSet<QString> existingGuests(const QSqlDatabase& db)
{
    QSet<QString> keys;
    Statement guests(db, u"SELECT NAME, TEL FROM GUEST"_s);
    guests.exec();
    while (guests.next())
        keys.insert(duplicateKey(guests.text(0), guests.text(1)));
    return keys;
}

// Reads one row; the reason it cannot be taken, or an empty text.
QString readRow(const QVariantList& row, const ColumnMap& map, GuestImportRow& guest)
{
    Guest& fields = guest.fields;
    fields.name = cell(row, map.of(kName));
    fields.tel = cell(row, map.of(kTel));
    fields.email = cell(row, map.of(kEmail));
    // The name is checked first, so a nameless row reports only that, whatever else is wrong with
    // it.
    if (fields.name.isEmpty())
        return u"姓名为空"_s;
    for (const auto& [text, title] :
         {std::pair{fields.name, u"姓名"_s}, std::pair{fields.tel, u"电话"_s},
          std::pair{fields.email, u"Email"_s}}) {
        if (text.size() > kTextLimit)
            return title + u"超过"_s + QString::number(kTextLimit) + u"个字符"_s;
    }
    const struct
    {
        QString column, title;
        std::optional<int> (*read)(const QString&);
    } codes[] = {{kFlag, u"所属"_s, GuestCodes::SideFromText},
                 {kRelation, u"关系"_s, GuestCodes::RelationFromText},
                 {kCome, u"是否参加"_s, GuestCodes::AttendanceFromText}};
    // Filled in table order: side, relation, attendance, matching the indexes read below.
    int values[std::size(codes)] = {};
    for (size_t i = 0; i < std::size(codes); ++i) {
        const QString text = cell(row, map.of(codes[i].column));
        const std::optional<int> value = codes[i].read(text);
        // The unreadable text is quoted in the reason; a blank cell is not unreadable, since the
        // readers give 0 for it.
        if (!value)
            return codes[i].title + u"“"_s + text + u"”无法识别"_s;
        values[i] = *value;
    }
    fields.side = GuestSide(values[0]);
    fields.relation = GuestRelation(values[1]);
    fields.come = Attendance(values[2]);
    const QString people = cell(row, map.of(kPeople));
    bool ok = true;
    // A blank cell means 0 people and leaves ok true; "abc" fails toInt and "-2" is negative, and
    // both skip the row.
    fields.people = people.isEmpty() ? 0 : people.toInt(&ok);
    if (!ok || fields.people < 0)
        return u"人数“"_s + people + u"”不是人数"_s;
    return {};
}

QVariant codeText(QString (*text)(int), qint64 code)
{
    // Returns the text as a QVariant for a spreadsheet row; code 0 or an unknown code gives an
    // empty cell.
    return text(int(code));
}

} // namespace

QString ColumnOfTitle(const QString& title)
{
    return titles().value(normalTitle(title));
}

QString MissingNameMessage()
{
    return u"没有找到姓名列：表格的第一行应是列标题，其中一列叫“姓名”（或 name），"
           u"其他列可以是“所属”、“关系”、“是否参加”、“人数”、“电话”、“Email”。"_s;
}

bool IsTitleRow(const QVariantList& row)
{
    return mapColumns(row).of(kName) >= 0;
}

SpreadsheetTable ReadFile(const QString& path)
{
    return Spreadsheet::Read(path, IsTitleRow);
}

GuestImportPlan Plan(const QSqlDatabase& db, const SpreadsheetTable& table)
{
    const int titleRow = Spreadsheet::TitleRowOf(table.rows, IsTitleRow);
    if (titleRow < 0)
        throw SpreadsheetError(MissingNameMessage());
    const ColumnMap map = mapColumns(table.rows.at(titleRow));
    const QSet<QString> existing = existingGuests(db);
    QSet<QString> inFile; // rows taken from this file so far
    GuestImportPlan plan;
    plan.ignoredColumns = map.ignored;
    // r + 1 turns the index into the 1-based sheet row a person sees; blank rows are passed over
    // without a report, but later rows keep their true numbers.
    for (int r = titleRow + 1; r < table.rows.size(); ++r) {
        const QVariantList& row = table.rows.at(r);
        if (isBlank(row))
            continue;
        GuestImportRow guest;
        guest.line = r + 1;
        QString reason = readRow(row, map, guest);
        // The key is built even for a failed row but is only checked when the row read cleanly;
        // the database is checked before the file, so a row matching both reports 已在名单中.
        const QString key = duplicateKey(guest.fields.name, guest.fields.tel);
        if (reason.isEmpty() && existing.contains(key))
            reason = u"已在名单中（姓名和电话相同）"_s;
        else if (reason.isEmpty() && inFile.contains(key))
            reason = u"文件中重复"_s;
        if (reason.isEmpty()) {
            plan.add.append(guest);
            // Only accepted rows enter inFile, so a failed row never marks a later valid copy as a
            // repeat.
            inFile.insert(key);
        } else
            plan.skipped.append({guest.line, cell(row, map.of(kName)), reason});
    }
    return plan;
}

void Apply(const QSqlDatabase& db, const GuestImportPlan& plan)
{
    Backups::Take(db, Backups::Reason::Import); // a failed backup stops the import
    Transaction transaction(db);
    // NextId is read once and the ids are then counted up locally, so the new guests get
    // consecutive ids in plan order.
    qint64 id = NextId(db, u"GUEST"_s);
    Statement insert(db, u"INSERT INTO GUEST (ID, NAME, [FLAG], [RELATION], [COME], PEOPLE, TEL, "
                         u"EMAIL, DESK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"_s);
    for (const GuestImportRow& guest : plan.add) {
        const Guest& f = guest.fields;
        insert.bind(id++)
            .bind(f.name)
            .bind(int(f.side))
            .bind(int(f.relation))
            .bind(int(f.come))
            .bind(f.people)
            .bind(f.tel)
            .bind(f.email)
            .exec();
    }
    // Reached only after every insert has run; an exception from any exec leaves the commit
    // undone.
    transaction.commit();
}

SpreadsheetTable GuestTable(const QSqlDatabase& db)
{
    SpreadsheetTable table;
    table.sheetName = u"客人名单"_s;
    table.rows.append(
        {u"姓名"_s, u"所属"_s, u"关系"_s, u"是否参加"_s, u"人数"_s, u"电话"_s, u"Email"_s});
    for (const Guest& f : GuestStore(db).rows()) {
        // Codes go out as texts; code 0 or an unknown code leaves the cell empty, which Plan reads
        // back as 0.
        table.rows.append({f.name, codeText(GuestCodes::SideText, int(f.side)),
                           codeText(GuestCodes::RelationText, int(f.relation)),
                           codeText(GuestCodes::AttendanceText, int(f.come)), f.people, f.tel,
                           f.email});
    }
    return table;
}

SpreadsheetTable CashTable(const QSqlDatabase& db)
{
    SpreadsheetTable table;
    table.sheetName = u"红包记账"_s;
    table.rows.append({u"姓名"_s, u"所属"_s, u"关系"_s, u"红包金额"_s});
    for (const CashRow& gift : CashLedger(db).rows()) {
        const CashFields& f = gift.fields;
        // The amount goes out as a number so the spreadsheet can add it up; yuan with at most
        // four decimals are held exactly by a double's 15 significant digits.
        table.rows.append({f.name, codeText(GuestCodes::SideText, f.flag),
                           codeText(GuestCodes::RelationText, f.relation),
                           f.amount.toText().toDouble()});
    }
    return table;
}

} // namespace GuestSpreadsheet
