// Keys, wheel and clicks over the video: play/pause, frame steps, full screen.
#include "app/unit1.h"

#include "platform/media/videowindow.h"
#include "player/framestep.h"
#include "player/playersession.h"
#include "widgets/knob.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QWheelEvent>

using namespace media;

bool TForm0123456789::firstDelivery(QWidget* widget, const QInputEvent* e)
{
    // An event seen again on its way up to the parents is not a new input.
    const Delivery& last = m_lastDelivery;
    const bool propagated = last.widget && last.type == e->type() && last.timestamp == e->timestamp() &&
                            widget != last.widget && widget->isAncestorOf(last.widget);
    m_lastDelivery = {widget, e->type(), e->timestamp()};
    return !propagated;
}

bool TForm0123456789::previewInput(QWidget* widget, QEvent* e)
{
    // The picture's own input reaches the panel anyway (propagated, or re-sent in full
    // screen), so it is previewed there, once.
    if (widget->window() != this || qobject_cast<const VideoWindow*>(widget))
        return false;
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        if (firstDelivery(widget, key))
            FormKeyDown(key->key(), key->modifiers());
        // The seek bar never moves by its own keys (the form has already acted on them);
        // Tab still moves the focus on.
        return widget == TrackBar1 && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(e);
        if (firstDelivery(widget, wheel)) {
            // The full-screen picture stands for the whole panel.
            bool fullScreen = false;
            if (widget == Panel_Video)
                fullScreen = m_session->isFullScreen();
            FormMouseWheel(wheel->modifiers(), wheel->angleDelta().y(), wheel->globalPosition().toPoint(),
                           fullScreen);
        }
        return false;
    }
    default:
        return false;
    }
}

void TForm0123456789::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Backspace) {
        showMinimized();
        knbOnryo->setPosition(0);
        return;
    }
    if (key == Qt::Key_Escape) {
        fullKaijo(this);
        return;
    }
    if (!m_session->hasVideo())
        return;
    if (key == Qt::Key_Space) {
        if (m_session->isPlaying())
            acPauseExecute(this);
        else
            acPlayExecute(this);
    }
    const double step = stepForModifiers(shift);
    TrackBar1Tag = 1;
    if (m_session->isOpen() && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        const double t = m_session->position();
        m_session->seek(stepTarget(t, key == Qt::Key_Left ? -step : step));
    }
    TrackBar1Tag = 0;
}

void TForm0123456789::FormMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos,
                                     bool overVideo)
{
    TrackBar1Tag = 1;
    const QPoint p = Panel_Video->mapFromGlobal(mousePos);
    // Left and top edges inside, right and bottom edges outside.
    const bool inside = overVideo || Panel_Video->rect().contains(p);
    if (inside && m_session->hasVideo() && m_session->isOpen()) {
        const double step = stepForModifiers(shift);
        const int sign = (wheelDelta > 0) - (wheelDelta < 0);
        const double t = m_session->position();
        // A forward turn steps back; every event is one step whatever its size.
        m_session->seek(stepTarget(t, -sign * step));
    }
    TrackBar1Tag = 0;
}

void TForm0123456789::Panel_VideoClick(QObject*)
{
    if (m_session->isPlaying())
        acPauseExecute(this);
    else
        acPlayExecute(this);
}

void TForm0123456789::Panel_VideoMouseDown(Qt::MouseButton button)
{
    if (button == Qt::MiddleButton)
        acFull->trigger();
}

void TForm0123456789::acFullExecute(QObject*)
{
    m_session->setFullScreen(!m_session->isFullScreen());
}

void TForm0123456789::fullKaijo(QObject*)
{
    m_session->setFullScreen(false);
}
