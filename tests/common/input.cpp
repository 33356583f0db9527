/*
 * Builds wheel and drag events by hand and delivers them synchronously, so their effect is
 * complete when a call returns.
 */
#include "input.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

void sendWheel(QWidget* target, QPoint local, int delta, Qt::KeyboardModifiers modifiers)
{
    // The turn goes into the angle delta, where 120 is one notch of an ordinary wheel; the pixel
    // delta stays empty.
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Only the window system's own events propagate; sendEvent would clear the mark.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

bool drop(QWidget* target, const QMimeData* data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter gets no drop, as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    return dropEvent.isAccepted();
}

bool drop(QWidget* target, const QList<QUrl>& urls)
{
    // Lives on the stack, so handlers must not keep the pointer.
    QMimeData data;
    data.setUrls(urls);
    return drop(target, &data);
}
