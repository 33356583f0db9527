/*
 * Runs the event loop in short slices until the time has passed.
 */
#include "waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void letTimePass(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
