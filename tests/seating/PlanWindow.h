#pragma once

// The seating plan window on a fixture's database, driven with the mouse as a person does.
#include "SeatingFixture.h"
#include "guests/DeskItems.h"
#include "guests/TFormDesk.h"
#include "guests/TFormDeskGuestSet.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <functional>

// A mouse move with no button held, straight to the widget (QTest moves the system cursor for
// that, which reaches whatever window lies under it).
inline void MoveMouse(QWidget* widget, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The plan window, shown and prepared.
struct Plan
{
    explicit Plan(SeatingFixture& f) : desk(f.db())
    {
        desk.resize(1300, 760);
        desk.show();
        desk.Prepare();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
    }
    ~Plan() { desk.hide(); }

    QWidget* viewport() const { return desk.view()->viewport(); }
    QPoint at(const QPointF& scenePoint) const { return desk.view()->mapFromScene(scenePoint); }

    // The mouse onto a piece: its picture's top-left corner, away from its links and from the
    // neighbouring tables' guest texts.
    void hover(qint64 id)
    {
        DeskPieceItem* piece = desk.piece(id);
        const QPointF spot(5, 5);
        MoveMouse(viewport(), at(piece->mapToScene(spot)));
    }
    void clickLink(qint64 id, const QString& name)
    {
        hover(id);
        DeskLinkItem* link = desk.piece(id)->link(name);
        QVERIFY2(link && link->isVisible(), qPrintable(name));
        QTest::mouseClick(viewport(), Qt::LeftButton, {},
                          at(link->mapToScene(link->boundingRect().center())));
    }
    // Presses on a piece, moves by delta in a few steps and lets go.
    void drag(qint64 id, const QPoint& delta)
    {
        DeskPieceItem* piece = desk.piece(id);
        const QPoint from = at(piece->mapToScene(QPointF(5, 5)));
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport(), from + delta * step / 4);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, from + delta);
    }
    // Opens the seat dialog of a table and runs action in it once it is up; the dialog is
    // closed afterwards if the action left it open.
    void inSeatDialog(qint64 id, const std::function<void(TFormDeskGuestSet*)>& action)
    {
        QTimer::singleShot(0, qApp, [this, action] {
            TFormDeskGuestSet* dialog = desk.guestDialog();
            QTRY_VERIFY(dialog->isVisible());
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            action(dialog);
        });
        clickLink(id, QStringLiteral("SetUrl%1").arg(id));
    }

    TFormDesk desk;
};
