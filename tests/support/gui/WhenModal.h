#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs action on the next modal window of class Window once it is shown; the caller then
// starts what opens it (a modal loop that the action ends).
template <typename Window> void WhenModal(std::function<void(Window*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(window);
        }
    });
    timer->start();
}
