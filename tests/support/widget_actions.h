#pragma once

// Small helpers for widget tests: find a named control or fail loudly, and drag with real
// mouse events.

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace widgetactions {

template<class T>
T *find(QWidget &root, const QString &name)
{
    T *found = root.findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

template<class T>
T *find(QWidget &root, const char *name)
{
    return find<T>(root, QString::fromUtf8(name));
}

// Presses `handle`, moves past the drag distance to `target` (global), and lets go there;
// `whileHeld` runs just before letting go, to look at what the drag shows.
inline void drag(QWidget *handle, QPoint target, const std::function<void()> &whileHeld = {})
{
    const QPoint start = handle->rect().center();
    const auto send = [handle](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance() + 2), Qt::LeftButton);
    send(QEvent::MouseMove, handle->mapFromGlobal(target), Qt::LeftButton);
    if (whileHeld)
        whileHeld();
    send(QEvent::MouseButtonRelease, handle->mapFromGlobal(target), Qt::NoButton);
}

} // namespace widgetactions
