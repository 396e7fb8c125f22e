// The seating plan at banquet size: the proposal for 1,000 guests at 100 tables, and one
// frame of dragging a table across a plan of 60 tables seating 1,000 guests (the mouse move and
// the repaint of the plan it causes).
#include "base/Settings.h"
#include "guests/DeskItems.h"
#include "guests/SeatingSolver.h"
#include "guests/TFormDesk.h"
#include "store/Collation.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

Guest unseated(qint64 id, const QString& name, GuestSide side, GuestRelation relation)
{
    // Fields not set here keep Guest's defaults. Only the attendance is set, so the guest comes
    // and has no table.
    Guest guest;
    guest.id = id;
    guest.name = name;
    guest.side = side;
    guest.relation = relation;
    guest.come = Attendance::Coming;
    return guest;
}

QList<Guest> banquetGuests(int count)
{
    // A guest in three brings companions named after him, as the guest window writes them.
    const GuestRelation relations[] = {GuestRelation::Parents,    GuestRelation::Relatives,
                                       GuestRelation::Classmates, GuestRelation::Colleagues,
                                       GuestRelation::Friends,    GuestRelation::Other};
    QList<Guest> guests;
    qint64 id = 1;
    // Ids run as host 1, host 2, host 3 with companions 4 and 5, then host 6, and so on. Every id
    // divisible by 3 that is a host brings two companions.
    while (guests.size() < count) {
        const QString host = u"客人"_s + QString::number(id);
        // Hosts with id % 3 == 0 get the other side, even ids the groom's and odd ids the bride's.
        // Companions copy the host's side and relation.
        const GuestSide side = id % 3 == 0   ? GuestSide::Other
                               : id % 2 == 0 ? GuestSide::Groom
                                             : GuestSide::Bride;
        const GuestRelation relation = relations[id % 6];
        guests.append(unseated(id, host, side, relation));
        // Companions are added only when both still fit, so the list ends with exactly count
        // guests.
        if (id % 3 == 0 && guests.size() + 2 <= count) {
            guests.append(unseated(id + 1, host + u"的爱人"_s, side, relation));
            guests.append(unseated(id + 2, host + u"的小孩"_s, side, relation));
            id += 2;
        }
        ++id;
    }
    return guests;
}

void BM_AutoSeating1000At100(benchmark::State& state)
{
    SeatingPlan plan;
    plan.guests = banquetGuests(1000);
    // 100 tables of capacity 10 give 1,000 seats, one for each of the 1,000 guests.
    for (int id = 1; id <= 100; ++id)
        plan.tables.append({id, u"桌子"_s + QString::number(id), 0});
    plan.capacity = 10;
    for (auto _ : state) {
        ImprovedSeating proposal = ImproveSeating(plan);
        benchmark::DoNotOptimize(proposal);
    }
}
BENCHMARK(BM_AutoSeating1000At100)->Unit(benchmark::kMillisecond);

struct BigPlan
{
    BigPlan()
    {
        // Settings come from the VELAMO_BIN_DIR environment variable.
        InitSettings(qEnvironmentVariable("VELAMO_BIN_DIR"));
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
        db.setDatabaseName(dir.filePath(u"plan.ini"_s));
        db.open();
        Schema::Create(db);
        RegisterPinyinCollation(db);
        Transaction transaction(db);
        // A DESK row with id 0 is inserted ahead of the 60 numbered tables.
        Statement(db, u"INSERT INTO DESK VALUES (0, '90', 416, 32)"_s).exec();
        Statement desk(db, u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (?, ?, ?, ?)"_s);
        // Tables go six to a row. Columns are 320 apart starting at 20, and rows are 150 apart
        // starting at 140. For example, table 22 is (id - 1) = 21, which places it in column 3 and
        // row 3, at (980, 590).
        for (int id = 1; id <= 60; ++id)
            desk.bind(id)
                .bind(u"桌子"_s + QString::number(id))
                .bind(20 + (id - 1) % 6 * 320)
                .bind(140 + (id - 1) / 6 * 150)
                .exec();
        Statement guest(db, u"INSERT INTO GUEST (ID, NAME, DESK) VALUES (?, ?, ?)"_s);
        for (int id = 1; id <= 1000; ++id)
            guest.bind(id).bind(u"客人"_s + QString::number(id)).bind((id - 1) % 60 + 1).exec();
        transaction.commit();
    }
    ~BigPlan()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"bench"_s);
    }
    // dir is declared before db, so db is destroyed first and the destructor body has already
    // released the connection when the directory goes.
    QTemporaryDir dir;
    QSqlDatabase db;
};

void send(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    // The button that caused the event is always the left one. The held buttons are passed
    // separately, which is why the release sends NoButton.
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void BM_DragFrame60Tables1000Guests(benchmark::State& state)
{
    BigPlan data;
    TFormDesk desk(data.db);
    desk.resize(1366, 740);
    desk.show();
    desk.Prepare();
    // Argument 0 turns the item caches off: the baseline the shipped plan (argument 1) beats.
    if (state.range(0) == 0) {
        for (qint64 id : desk.tableIds())
            desk.tableItem(id)->setCacheMode(QGraphicsItem::NoCache);
    }
    QWidget* viewport = desk.view()->viewport();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    viewport->render(&frame); // warms the item caches as the first paint on screen would
    // The press lands at an offset of (280, 10) from table 22's position, mapped into view
    // coordinates. The drag starts there and stays pressed for the whole loop.
    const QPoint start = desk.view()->mapFromScene(desk.tableItem(22)->pos() + QPointF(280, 10));
    send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        ++step;
        // x cycles through 0–199 and y rises every two steps, wrapping at 120. For example, step 5
        // gives an offset of (5, 2).
        const QPoint at = start + QPoint(step % 200, (step / 2) % 120);
        send(viewport, QEvent::MouseMove, at, Qt::LeftButton);
        // One frame: the plan as the screen shows it after the move.
        viewport->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The release at the start point ends the drag the press began.
    send(viewport, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
// Argument 1 keeps the item caches and argument 0 turns them off. The cached run is registered
// first.
BENCHMARK(BM_DragFrame60Tables1000Guests)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
