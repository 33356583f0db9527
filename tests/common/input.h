#pragma once

// Input as the window system delivers it.

#include <QList>
#include <QPoint>
#include <QUrl>

class QMimeData;
class QWidget;

// A wheel turn to the widget under the pointer, then up through its parents while nobody
// takes it.
void sendWheel(QWidget* target, QPoint local, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Sends a drag-enter and a drop of `data` (or of `urls`) onto the centre of `target`; true when
// the drop was taken.
bool drop(QWidget* target, const QMimeData* data);
bool drop(QWidget* target, const QList<QUrl>& urls);
