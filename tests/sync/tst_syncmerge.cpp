// The three-way merge of sync documents, case by case, and its way through the real writer and
// reader.
#include "TempDatabase.h"
#include "protocol/SyncTables.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"
#include "sync/SyncValues.h"

#include <QTest>

using namespace Qt::StringLiterals;
using SyncMerge::Document;

namespace {

// Documents are written in a small notation, one row per line:
//   "guest 1 NAME=王芳 DESK=2"     a row of a carried table: section, ID, the columns it sets
//   "param MARRY_DATE=2027-05-01" a setting
// Values hold no blanks; "_" stands for one.
Document documentOf(const QString& notation)
{
    Document document;
    // Splitting on newlines and skipping empty parts makes a trailing "\n" (as in fang) add no
    // row, and makes "" a document with no rows and no settings.
    for (const QString& line : notation.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        // The first word picks the kind of line. "param" lines fill the settings; every other
        // first word must name a carried section.
        if (words.first() == u"param"_s) {
            // The settings are only created when a param line appears. A notation without settings
            // therefore leaves them absent, and notationOf then prints no param lines.
            if (!document.params)
                document.params.emplace();
            // "MARRY_DATE=" yields the key MARRY_DATE and an empty value, because section 1 of a
            // pair with nothing after "=" is "".
            const QString pair = words.at(1);
            document.params->emplace(pair.section(u'=', 0, 0),
                                     pair.section(u'=', 1).replace(u'_', u' '));
            continue;
        }
        // An unknown section name trips the assert, so each row's first word has to be a section
        // name that SyncTables knows.
        const SyncTables::Section* section = SyncTables::FindSection(words.first());
        Q_ASSERT(section);
        // One cell per column of the section, all starting as empty strings. Columns the notation
        // does not name stay "", which notationOf skips on the way back.
        QStringList cells(qsizetype(section->columns.size()));
        // The id goes into cell 0 encoded like any other cell. The same word is also parsed as the
        // numeric row key below.
        cells[0] = QString::fromLatin1(SyncValues::Encode(words.at(1)));
        // Each "COLUMN=value" pair is matched by name against every column of the section. A name
        // that matches no column sets nothing.
        for (const QString& pair : words.mid(2)) {
            const QString column = pair.section(u'=', 0, 0);
            for (size_t i = 0; i < section->columns.size(); ++i) {
                // Any line breaks in the encoded text are removed, so a long value sits in its
                // cell as one unbroken string.
                if (section->columns[i].name == column)
                    cells[qsizetype(i)] =
                        QString::fromLatin1(
                            SyncValues::Encode(pair.section(u'=', 1).replace(u'_', u' ')))
                            .remove(u'\r')
                            .remove(u'\n');
            }
        }
        // Rows are keyed by the numeric id; for example "desk 0 NAME=90" becomes row 0 of the desk
        // table.
        document.tables[section->name].emplace(words.at(1).toLongLong(), cells);
    }
    // A document carries every section, empty or not.
    for (const auto& section : SyncTables::Sections())
        document.tables[section.name];
    return document;
}

// The same notation back, sections in their fixed order, only the columns that hold something.
QString notationOf(const Document& document)
{
    // The output does not depend on the order of lines in the input notation. That lets the tests
    // compare an expected notation, after a round trip through documentOf, with a merged document.
    QStringList lines;
    // Sections come out in the fixed order of Sections() and rows in the table's id order. This is
    // why an expected literal may list task, dispatch and person rows in any order.
    for (const auto& section : SyncTables::Sections()) {
        const auto table = document.tables.find(section.name);
        // A document that lacks a section prints nothing for it.
        if (table == document.tables.end())
            continue;
        for (const auto& [id, cells] : table->second) {
            QStringList words{section.name, QString::number(id)};
            // Column 0 is skipped here because the id is already the second word, taken from the
            // row key.
            for (size_t i = 1; i < section.columns.size(); ++i) {
                QString value = SyncValues::Decode(cells.at(qsizetype(i)));
                // Empty decoded values are left out. A column never set and a column holding empty
                // text therefore print alike.
                if (!value.isEmpty())
                    words << section.columns[i].name + u"="_s + value.replace(u' ', u'_');
            }
            lines << words.join(u' ');
        }
    }
    // Settings follow all sections. Absent settings and an empty set both print nothing.
    if (document.params) {
        for (const auto& [key, value] : *document.params)
            lines << u"param "_s + key + u"="_s + QString(value).replace(u' ', u'_');
    }
    // Lines are joined without a trailing newline.
    return lines.join(u'\n');
}

// The names appear in the order result.conflicts holds them, joined by ", ". No conflicts gives
// "", which is what most rows expect.
QString conflictNames(const SyncMerge::Result& result)
{
    QStringList names;
    for (const auto& conflict : result.conflicts)
        names << SyncMerge::ConflictName(conflict);
    return names.join(u", "_s);
}

} // namespace

// Each *_data slot fills a table of rows that QTest feeds, one row at a time, to the slot of the
// same name without the suffix.
class TestSyncMerge : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
    void mergeWithoutBase_data();
    void mergeWithoutBase();
    void mergedRowsReadBackThroughTheReader();
    void otherFormsReadAsTheWritersForm_data();
    void otherFormsReadAsTheWritersForm();
    void unreadableDocumentsRefused_data();
    void unreadableDocumentsRefused();
    void noticeNamesTheFirstFew();
};

// Each row gives the base, local and portal documents in notation, the expected merged notation,
// the conflict names joined by ", " and how many rows the merge gave new ids.
void TestSyncMerge::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("conflicts");
    QTest::addColumn<int>("renumbered");

    // fang ends in "\n"; documentOf skips the empty line, so fang and fang.trimmed() read as the
    // same document.
    const QString fang = u"guest 1 NAME=王芳 COME=2\n"_s;
    QTest::newRow("portal adds a row") << u""_s << u""_s << fang << fang.trimmed() << u""_s << 0;
    QTest::newRow("local adds a row") << u""_s << fang << u""_s << fang.trimmed() << u""_s << 0;
    QTest::newRow("portal changes a row") << fang << fang << u"guest 1 NAME=王芳 COME=1"_s
                                          << u"guest 1 NAME=王芳 COME=1"_s << u""_s << 0;
    QTest::newRow("local changes a row") << fang << u"guest 1 NAME=王芳 COME=3 TEL=139"_s << fang
                                         << u"guest 1 NAME=王芳 COME=3 TEL=139"_s << u""_s << 0;
    QTest::newRow("portal deletes a row") << fang << fang << u""_s << u""_s << u""_s << 0;
    QTest::newRow("local deletes a row") << fang << u""_s << fang << u""_s << u""_s << 0;
    QTest::newRow("both delete a row") << fang << u""_s << u""_s << u""_s << u""_s << 0;
    QTest::newRow("both make the same change")
        << fang << u"guest 1 NAME=王芳 COME=1"_s << u"guest 1 NAME=王芳 COME=1"_s
        << u"guest 1 NAME=王芳 COME=1"_s << u""_s << 0;
    // The whole local row is kept, not a mix. The portal's COME=3 is lost and local COME=2 stays,
    // and the conflict is named with the local name 王芳芳.
    QTest::newRow("both change, no OPER_DATE: local wins")
        << fang << u"guest 1 NAME=王芳芳 COME=2"_s << u"guest 1 NAME=王芳 COME=3"_s
        << u"guest 1 NAME=王芳芳 COME=2"_s << u"宾客“王芳芳”"_s << 0;
    // Local holds the date 2027-03-01 and the portal the same day at 08:00:00. The portal's value
    // counts as later and its whole row wins.
    QTest::newRow("both change, later OPER_DATE on the portal wins")
        << u"task 1 NAME=订酒店"_s << u"task 1 NAME=订酒店 REMARK=本地 OPER_DATE=2027-03-01"_s
        << u"task 1 NAME=订酒店 REMARK=远端 OPER_DATE=2027-03-01_08:00:00"_s
        << u"task 1 NAME=订酒店 REMARK=远端 OPER_DATE=2027-03-01_08:00:00"_s << u"任务“订酒店”"_s
        << 0;
    QTest::newRow("both change, later OPER_DATE here wins")
        << u"task 1 NAME=订酒店"_s << u"task 1 NAME=订酒店 REMARK=本地 OPER_DATE=2027-04-01"_s
        << u"task 1 NAME=订酒店 REMARK=远端 OPER_DATE=2027-03-01"_s
        << u"task 1 NAME=订酒店 REMARK=本地 OPER_DATE=2027-04-01"_s << u"任务“订酒店”"_s << 0;
    QTest::newRow("both change, same OPER_DATE: local wins")
        << u"task 1 NAME=订酒店"_s << u"task 1 NAME=订酒店 REMARK=本地 OPER_DATE=2027-03-01"_s
        << u"task 1 NAME=订酒店 REMARK=远端 OPER_DATE=2027-03-01"_s
        << u"task 1 NAME=订酒店 REMARK=本地 OPER_DATE=2027-03-01"_s << u"任务“订酒店”"_s << 0;
    // With one side deleting and the other changing, the changed row survives and is still named
    // as a conflict.
    QTest::newRow("delete here against a change there keeps the change")
        << fang << u""_s << u"guest 1 NAME=王芳 COME=1"_s << u"guest 1 NAME=王芳 COME=1"_s
        << u"宾客“王芳”"_s << 0;
    QTest::newRow("change here against a delete there keeps the change")
        << fang << u"guest 1 NAME=王芳 COME=1"_s << u""_s << u"guest 1 NAME=王芳 COME=1"_s
        << u"宾客“王芳”"_s << 0;
    QTest::newRow("changes to different rows both land")
        << u"task 1 NAME=订酒店\ntask 2 NAME=拍婚纱照"_s
        << u"task 1 NAME=订酒店 REMARK=已付定金\ntask 2 NAME=拍婚纱照"_s
        << u"task 1 NAME=订酒店\ntask 2 NAME=拍婚纱照 STATUS=1"_s
        << u"task 1 NAME=订酒店 REMARK=已付定金\ntask 2 NAME=拍婚纱照 STATUS=1"_s << u""_s << 0;
    // Identical rows added under one id on both sides merge into one row, with no conflict and no
    // renumbering.
    QTest::newRow("the same row added on both sides is one row")
        << u""_s << fang << fang << fang.trimmed() << u""_s << 0;
    // Both sides add a guest 2. The portal's 韩梅梅 keeps id 2, and local 李雷 moves to 3, the id after
    // the highest one in use. That is one renumbered row.
    QTest::newRow("rows added on both sides under one id are both kept")
        << u"guest 1 NAME=王芳"_s << u"guest 1 NAME=王芳\nguest 2 NAME=李雷"_s
        << u"guest 1 NAME=王芳\nguest 2 NAME=韩梅梅"_s
        << u"guest 1 NAME=王芳\nguest 2 NAME=韩梅梅\nguest 3 NAME=李雷"_s << u""_s << 1;
    // Local desk 1 moves to 2, and both local guests that point at DESK=1 follow to DESK=2. The
    // portal's 韩梅梅 keeps DESK=1, and local 李雷 also moves to guest 3, making 2 renumbered rows.
    QTest::newRow("a renumbered table takes its guests along")
        << u"desk 0 NAME=90\nguest 1 NAME=王芳"_s
        << u"desk 0 NAME=90\ndesk 1 NAME=一桌\nguest 1 NAME=王芳 DESK=1\nguest 2 NAME=李雷 DESK=1"_s
        << u"desk 0 NAME=90\ndesk 1 NAME=亲友桌\nguest 1 NAME=王芳\nguest 2 NAME=韩梅梅 DESK=1"_s
        << u"desk 0 NAME=90\ndesk 1 NAME=亲友桌\ndesk 2 NAME=一桌\n"
           u"guest 1 NAME=王芳 DESK=2\nguest 2 NAME=韩梅梅 DESK=1\nguest 3 NAME=李雷 DESK=2"_s
        << u""_s << 2;
    // Local task 1 becomes task 2. Its dispatch row keeps id 1, since the portal has none, but its
    // TASK_ID follows to 2.
    QTest::newRow("a renumbered task takes its assignments and PERSONS along")
        << u"person 1 NAME=张三"_s
        << u"person 1 NAME=张三\ntask 1 NAME=订花车 PERSONS=张三\ndispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"person 1 NAME=张三\ntask 1 NAME=订酒店"_s
        << u"task 1 NAME=订酒店\ntask 2 NAME=订花车 PERSONS=张三\n"
           u"dispatch 1 TASK_ID=2 PERSON_ID=1\nperson 1 NAME=张三"_s
        << u""_s << 1;
    // Local define 60 becomes 61, and its task (moved from 1 to 2) points at DEFINE_ID=61. The
    // portal's define 60 and task 1 keep their ids.
    QTest::newRow("a renumbered catalogue row takes its tasks along")
        << u""_s << u"define 60 NAME=请乐队\ntask 1 NAME=请乐队 DEFINE_ID=60"_s
        << u"define 60 NAME=订蛋糕\ntask 1 NAME=订蛋糕 DEFINE_ID=60"_s
        << u"task 1 NAME=订蛋糕 DEFINE_ID=60\ntask 2 NAME=请乐队 DEFINE_ID=61\n"
           u"define 60 NAME=订蛋糕\ndefine 61 NAME=请乐队"_s
        << u""_s << 2;
    // Desk 0 added on both sides with different names is not renumbered. It is one row, the local
    // value wins and a conflict is named.
    QTest::newRow("the head table is one row on both sides")
        << u""_s << u"desk 0 NAME=90 LEFT=416 TOP=32"_s << u"desk 0 NAME=180 LEFT=416 TOP=32"_s
        << u"desk 0 NAME=90 LEFT=416 TOP=32"_s << u"餐桌“90”"_s << 0;
    // A catalogue row added on both sides under one id with the same NAME is treated as one row:
    // local wins and the conflict is named.
    QTest::newRow("a catalogue row of the same name is one row")
        << u""_s << u"define 3 NAME=订酒店 CURRENT_STYLE=7"_s << u"define 3 NAME=订酒店"_s
        << u"define 3 NAME=订酒店 CURRENT_STYLE=7"_s << u"任务目录“订酒店”"_s << 0;
    // Both sides add dispatch 1. Local's moves to 2, and PERSONS becomes "张三; 李四" from both
    // assignments. PERSONS differed on both sides, yet no conflict is named.
    QTest::newRow("assignments from both sides make PERSONS")
        << u"task 1 NAME=订酒店\nperson 1 NAME=张三\nperson 2 NAME=李四"_s
        << u"task 1 NAME=订酒店 PERSONS=张三\nperson 1 NAME=张三\nperson 2 NAME=李四\n"
           u"dispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"task 1 NAME=订酒店 PERSONS=李四\nperson 1 NAME=张三\nperson 2 NAME=李四\n"
           u"dispatch 1 TASK_ID=1 PERSON_ID=2"_s
        << u"task 1 NAME=订酒店 PERSONS=张三;_李四\ndispatch 1 TASK_ID=1 PERSON_ID=2\n"
           u"dispatch 2 TASK_ID=1 PERSON_ID=1\nperson 1 NAME=张三\nperson 2 NAME=李四"_s
        << u""_s << 1;
    // The portal's REMARK survives and PERSONS takes the local new name. The task row changed on
    // both sides without a conflict being named.
    QTest::newRow("a renamed preparer renames PERSONS of the other side's tasks")
        << u"task 1 NAME=订酒店 PERSONS=张三\nperson 1 NAME=张三\ndispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"task 1 NAME=订酒店 PERSONS=张小三\nperson 1 NAME=张小三\n"
           u"dispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"task 1 NAME=订酒店 PERSONS=张三 REMARK=五星\nperson 1 NAME=张三\n"
           u"dispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"task 1 NAME=订酒店 PERSONS=张小三 REMARK=五星\ndispatch 1 TASK_ID=1 PERSON_ID=1\n"
           u"person 1 NAME=张小三"_s
        << u""_s << 0;
    // The portal's assignment points at a preparer that local deleted. It is dropped, and PERSONS
    // ends empty.
    QTest::newRow("an assignment of a preparer deleted here is dropped")
        << u"task 1 NAME=订酒店\nperson 1 NAME=张三"_s << u"task 1 NAME=订酒店"_s
        << u"task 1 NAME=订酒店 PERSONS=张三\nperson 1 NAME=张三\ndispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"task 1 NAME=订酒店"_s << u""_s << 0;
    // Each key merges on its own. MARRY_DATE takes the local value, IS_MAN the portal's, and
    // DISPLAY_HINT is added from the portal.
    QTest::newRow("settings merge by key")
        << u"param MARRY_DATE=\nparam IS_MAN=0"_s
        << u"param MARRY_DATE=2027-05-01\nparam IS_MAN=0"_s
        << u"param MARRY_DATE=\nparam IS_MAN=1\nparam DISPLAY_HINT=0"_s
        << u"param DISPLAY_HINT=0\nparam IS_MAN=1\nparam MARRY_DATE=2027-05-01"_s << u""_s << 0;
    // Local's value wins, and the conflict is named after the key.
    QTest::newRow("a setting changed on both sides keeps the local value")
        << u"param MARRY_DATE="_s << u"param MARRY_DATE=2027-05-01"_s
        << u"param MARRY_DATE=2027-06-01"_s << u"param MARRY_DATE=2027-05-01"_s
        << u"设置“MARRY_DATE”"_s << 0;
}

void TestSyncMerge::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, local);
    QFETCH(QString, portal);
    QFETCH(QString, merged);
    QFETCH(QString, conflicts);
    QFETCH(int, renumbered);

    // Each notation is turned into a document before merging, so every section is present on all
    // three sides.
    const SyncMerge::Result result =
        SyncMerge::Merge(documentOf(base), documentOf(local), documentOf(portal));
    // The expected notation goes through documentOf and notationOf too, so both sides print in the
    // same section and row order.
    QCOMPARE(notationOf(result.merged), notationOf(documentOf(merged)));
    QCOMPARE(conflictNames(result), conflicts);
    // This counts rows that got new ids in any section. Example: the desk case moves one desk and
    // one guest, giving 2.
    QCOMPARE(result.renumbered, renumbered);
}

// Without a base, nothing is known to be deleted. Rows on one side only are kept, and the two
// sides are compared column by column.
void TestSyncMerge::mergeWithoutBase_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("conflicts");

    const QString plan = u"task 1 NAME=订酒店\ntask 2 NAME=拍婚纱照\n"_s;
    // Task 1 and guest 1 exist only locally, and guest 2 only on the portal. All are kept.
    QTest::newRow("rows on one side only are all kept, nothing deleted")
        << plan + u"guest 1 NAME=王芳"_s << u"task 2 NAME=拍婚纱照\nguest 2 NAME=李雷"_s
        << plan + u"guest 1 NAME=王芳\nguest 2 NAME=李雷"_s << u""_s;
    // Each side filled a column the other left empty, so both values land without a conflict.
    QTest::newRow("a remark typed on either side is kept")
        << u"task 1 NAME=订酒店\ntask 2 NAME=拍婚纱照 REMARK=周六拍"_s
        << u"task 1 NAME=订酒店 REMARK=已付定金\ntask 2 NAME=拍婚纱照"_s
        << u"task 1 NAME=订酒店 REMARK=已付定金\ntask 2 NAME=拍婚纱照 REMARK=周六拍"_s << u""_s;
    QTest::newRow("a status set on the portal's side is kept")
        << plan << u"task 1 NAME=订酒店 STATUS=1 FACT=2000.00\ntask 2 NAME=拍婚纱照"_s
        << u"task 1 NAME=订酒店 STATUS=1 FACT=2000.00\ntask 2 NAME=拍婚纱照"_s << u""_s;
    // REMARK differs, so local's wins and the task is named, yet the STATUS set only on the portal
    // is still kept.
    QTest::newRow("different values on both sides: the usual rule, named")
        << u"task 1 NAME=订酒店 REMARK=本地"_s << u"task 1 NAME=订酒店 REMARK=远端 STATUS=1"_s
        << u"task 1 NAME=订酒店 REMARK=本地 STATUS=1"_s << u"任务“订酒店”"_s;
    QTest::newRow("a later OPER_DATE on the portal wins a clash")
        << u"task 1 NAME=订酒店 REMARK=本地 OPER_DATE=2027-03-01"_s
        << u"task 1 NAME=订酒店 REMARK=远端 OPER_DATE=2027-04-01"_s
        << u"task 1 NAME=订酒店 REMARK=远端 OPER_DATE=2027-04-01"_s << u"任务“订酒店”"_s;
    // Both sides hold a guest 1 with different names. The portal's keeps id 1 and the local one
    // moves to 2.
    QTest::newRow("guests added on both sides under one id are both kept")
        << plan + u"guest 1 NAME=王芳"_s << plan + u"guest 1 NAME=李雷"_s
        << plan + u"guest 1 NAME=李雷\nguest 2 NAME=王芳"_s << u""_s;
    // Local's assignment moves to dispatch 2, and PERSONS is built from both assignments.
    QTest::newRow("assignments that differ are both kept")
        << u"task 1 NAME=订酒店\nperson 1 NAME=张三\nperson 2 NAME=李四\n"
           u"dispatch 1 TASK_ID=1 PERSON_ID=1"_s
        << u"task 1 NAME=订酒店\nperson 1 NAME=张三\nperson 2 NAME=李四\n"
           u"dispatch 1 TASK_ID=1 PERSON_ID=2"_s
        << u"task 1 NAME=订酒店 PERSONS=张三;_李四\ndispatch 1 TASK_ID=1 PERSON_ID=2\n"
           u"dispatch 2 TASK_ID=1 PERSON_ID=1\nperson 1 NAME=张三\nperson 2 NAME=李四"_s
        << u""_s;
    QTest::newRow("settings of both sides are kept")
        << u"param MARRY_DATE=2027-05-01"_s << u"param IS_MAN=1"_s
        << u"param IS_MAN=1\nparam MARRY_DATE=2027-05-01"_s << u""_s;
}

// Unlike merge(), this test does not check the renumbered count.
void TestSyncMerge::mergeWithoutBase()
{
    QFETCH(QString, local);
    QFETCH(QString, portal);
    QFETCH(QString, merged);
    QFETCH(QString, conflicts);

    const SyncMerge::Result result =
        SyncMerge::MergeWithoutBase(documentOf(local), documentOf(portal));
    QCOMPARE(notationOf(result.merged), notationOf(documentOf(merged)));
    QCOMPARE(conflictNames(result), conflicts);
}

void TestSyncMerge::mergedRowsReadBackThroughTheReader()
{
    // Long memos (several base64 lines), Chinese names, money, dates and NULLs, as the writer
    // makes them, go through parse, merge and body and read back into the same tables.
    TempDatabase source;
    // The memo is long enough to run over several lines. BUDGET is a plain integer, and FACT is
    // NULL.
    source.exec(u"INSERT INTO TASK (ID, NAME, CONTENT, BUDGET, FACT, BEGIN_DATE, END_DATE, "
                u"DEFINE_ID, PERSONS) VALUES (1, '订酒店', '"_s +
                u"提前与酒店确认宴会厅、菜单和桌数。"_s.repeated(5) +
                u"', 123450000, NULL, '2027-05-01', '2027-05-02 18:30:00', 19, '张三')"_s);
    source.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '张三')"_s);
    source.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 1)"_s);
    source.exec(u"INSERT INTO GUEST (ID, NAME, TEL, DESK) VALUES (1, '王芳', '13800138000', 0)"_s);
    source.exec(u"INSERT INTO CASH (ID, NAME, CASH) VALUES (1, '李雷', 8880000)"_s);
    source.exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (0, '90', 416, 32)"_s);
    // The writer's body is wrapped by HashedSyncDocument into the form Parse reads.
    const QString body = BuildSyncBody(source.db());
    const Document document = SyncMerge::Parse(HashedSyncDocument(body));
    // The local rows a merge reads straight from the tables are the cells of that document.
    const Document fromTables = SyncMerge::FromTables(source.db());
    QCOMPARE(notationOf(fromTables), notationOf(document));
    // Comparing the notation alone hides cells that decode to "". Comparing the tables checks
    // every cell exactly, the id cell included.
    QVERIFY(fromTables.tables == document.tables);
    // A document merged with itself as base, local and portal must raise no conflict.
    const SyncMerge::Result result = SyncMerge::Merge(document, document, document);
    QVERIFY(result.conflicts.empty());

    // The reader turns NULL texts and counts into "" and 0: compare with what it makes of the
    // writer's own document.
    TempDatabase restored;
    // restored is the writer's document read straight in. merged is the body of the merged
    // document read in, and each table of the two must dump alike.
    ReadSyncDocument(restored.db(), HashedSyncDocument(body));
    TempDatabase merged;
    ReadSyncDocument(merged.db(), HashedSyncDocument(SyncMerge::Body(result.merged)));
    for (const QString& table :
         {u"TASK"_s, u"PERSON"_s, u"DISPATCH"_s, u"GUEST"_s, u"CASH"_s, u"DESK"_s})
        QCOMPARE(merged.dump(table), restored.dump(table));
    // Writing both databases again must give the same body.
    QCOMPARE(BuildSyncBody(merged.db()), BuildSyncBody(restored.db()));
}

// The writer's own document, and the same rows written in other well-formed ways.
void TestSyncMerge::otherFormsReadAsTheWritersForm_data()
{
    // from is replaced by to at its first place in the written document. An empty from leaves the
    // document as written.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("the writer's form") << QString() << QString();
    // A <cid> element is put right after the root element's opening tag.
    QTest::newRow("with a cid") << u"<syn version=\"2.00\">"_s
                                << u"<syn version=\"2.00\"><cid>C-12ab</cid>"_s;
    QTest::newRow("white space between rows") << u"</row>"_s << u"</row>\n  "_s;
    QTest::newRow("an empty column closed at once") << u"<tel></tel>"_s << u"<tel/>"_s;
    // The first character of the id cell is written as a numeric character reference, which the
    // parser must resolve to the same text.
    QTest::newRow("a character reference in a cell")
        << u"<id>MQ==</id>"_s << u"<id>&#77;Q==</id>"_s;
    const QString task =
        u"<name>"_s + QString::fromLatin1(SyncValues::Encode(u"订酒店"_s)) + u"</name>"_s;
    // In the task row the name cell moves in front of the id cell. The row must still read the
    // same.
    QTest::newRow("columns out of order") << u"<id>MQ==</id>"_s + task << task + u"<id>MQ==</id>"_s;
    // Before the first row closes, a second id cell and a column no section has are added. The
    // second id and the extra column must both be ignored.
    QTest::newRow("a repeated column: the first counts")
        << u"</row>"_s << u"<id>Mg==</id><name>eA==</name><zzz>eA==</zzz></row>"_s;
    // A whole section unknown to SyncTables is put in front of the task section and must be
    // skipped.
    QTest::newRow("a section this program does not carry")
        << u"<tab name=\"task\">"_s
        << u"<tab name=\"zzz\"><row><id>MQ==</id></row></tab>"
           u"<tab name=\"task\">"_s;
    QTest::newRow("a single quote around the section name")
        << u"<tab name=\"guest\">"_s << u"<tab name='guest'>"_s;
}

// The written document is changed in one place by from/to, and both forms are parsed.
void TestSyncMerge::otherFormsReadAsTheWritersForm()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    TempDatabase source;
    // Guest 1 has an empty TEL and guest 2 has a number, so an empty column and a filled one are
    // both present.
    source.exec(u"INSERT INTO GUEST (ID, NAME, TEL) VALUES (1, '王芳', '')"_s);
    source.exec(u"INSERT INTO GUEST (ID, NAME, TEL) VALUES (2, '李雷', '13800138000')"_s);
    // A long memo runs over several base64 lines.
    source.exec(u"INSERT INTO TASK (ID, NAME, CONTENT) VALUES (1, '订酒店', '"_s +
                u"提前与酒店确认宴会厅、菜单和桌数。"_s.repeated(5) + u"')"_s);
    const QString written = HashedSyncDocument(BuildSyncBody(source.db()));
    QString other = written;
    if (!from.isEmpty()) {
        // Only the first place where from appears is replaced, and the check fails if from is not
        // in the document at all.
        const qsizetype at = other.indexOf(from);
        QVERIFY2(at >= 0, qPrintable(from));
        other.replace(at, from.size(), to);
    }
    const Document expected = SyncMerge::Parse(written);
    const Document read = SyncMerge::Parse(other);
    QCOMPARE(notationOf(read), notationOf(expected));
    // Comparing the tables checks cell by cell what the notation comparison may miss.
    QVERIFY(read.tables == expected.tables);
    // This makes sure the guests were really read, so the equality is not between two empty reads.
    QCOMPARE(expected.tables.at(u"guest"_s).size(), size_t(2));
}

void TestSyncMerge::unreadableDocumentsRefused_data()
{
    QTest::addColumn<QString>("document");
    // Each case shares the XML declaration and the root element's opening tag.
    const QString prolog = u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"_s;
    // The document stops inside an open row, so it is no well-formed XML.
    QTest::newRow("not XML") << prolog + u"<tab name=\"guest\"><row>"_s;
    QTest::newRow("an id that is no number")
        << prolog + u"<tab name=\"guest\"><row><id>eA==</id></row></tab></syn>"_s;
    // Two rows carry the same id cell.
    QTest::newRow("two rows under one id")
        << prolog + u"<tab name=\"guest\"><row><id>MQ==</id></row><row><id>MQ==</id></row>"
                    u"</tab></syn>"_s;
    // The name column holds a child element instead of text.
    QTest::newRow("a column holding elements")
        << prolog + u"<tab name=\"guest\"><row><id>MQ==</id><name><b/></name></row></tab></syn>"_s;
}

void TestSyncMerge::unreadableDocumentsRefused()
{
    QFETCH(QString, document);
    // Parse must throw SyncError; returning any document fails the test.
    QVERIFY_THROWS_EXCEPTION(SyncError, SyncMerge::Parse(document));
}

void TestSyncMerge::noticeNamesTheFirstFew()
{
    // Two names are joined with "、" after the fixed text.
    QCOMPARE(SyncMerge::MergeNoticeText({u"宾客“王芳”"_s, u"任务“订酒店”"_s}),
             u"已合并另一台电脑上的修改；两边都改过的记录：宾客“王芳”、任务“订酒店”"_s);
    QStringList many;
    for (int i = 1; i <= 9; ++i)
        many << u"宾客“客人%1”"_s.arg(i);
    // With nine names, only the first four are listed, followed by " 等9项" giving the total.
    QCOMPARE(SyncMerge::MergeNoticeText(many),
             u"已合并另一台电脑上的修改；两边都改过的记录：宾客“客人1”、宾客“客人2”、"
             u"宾客“客人3”、宾客“客人4” 等9项"_s);
    // A name too long for the line alone is cut.
    const QString longName = u"任务“"_s + u"长"_s.repeated(50) + u"”"_s;
    // A name of 50 characters plus its marks alone would make the line longer than this. The text
    // is cut to 64 UTF-16 units.
    QCOMPARE(SyncMerge::MergeNoticeText({longName}).size(), 64);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSyncMerge)
#include "tst_syncmerge.moc"
