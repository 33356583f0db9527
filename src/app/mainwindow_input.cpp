// Keys, wheel and clicks over the video: play/pause, frame steps, full screen.
#include "app/mainwindow.h"

#include "platform/media/player.h"
#include "player/framestep.h"
#include "player/toolcommands.h"
#include "widgets/knob.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QWheelEvent>

using namespace media;

bool MainWindow::firstDelivery(QWidget* widget, const QInputEvent* e)
{
    // An event seen again on its way up to the parents is not a new input.
    const Delivery& last = m_lastDelivery;
    const bool propagated = last.widget && last.type == e->type() && last.timestamp == e->timestamp() &&
                            widget != last.widget && widget->isAncestorOf(last.widget);
    m_lastDelivery = {widget, e->type(), e->timestamp()};
    return !propagated;
}

bool MainWindow::previewInput(QWidget* widget, QEvent* e)
{
    // The picture's own input reaches the panel anyway (propagated, or re-sent in full
    // screen), so it is previewed there, once.
    if (widget->window() != this || widget == m_player->videoWidget())
        return false;
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        if (firstDelivery(widget, key))
            handleKey(key->key(), key->modifiers());
        // The seek bar never moves by its own keys (the form has already acted on them);
        // Tab still moves the focus on.
        return widget == ui.seekSlider && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(e);
        if (firstDelivery(widget, wheel)) {
            // The full-screen picture stands for the whole panel.
            bool fullScreen = false;
            if (widget == ui.videoPanel)
                fullScreen = m_player->isFullScreen();
            handleWheel(wheel->modifiers(), wheel->angleDelta().y(), wheel->globalPosition().toPoint(),
                        fullScreen);
        }
        return false;
    }
    default:
        return false;
    }
}

void MainWindow::handleKey(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Backspace) {
        showMinimized();
        ui.volumeDial->setPosition(0);
        return;
    }
    if (key == Qt::Key_Escape) {
        leaveFullScreen();
        return;
    }
    if (const std::optional<ToolCommand> command = toolCommandForKey(key, shift)) {
        runToolCommand(*command);
        return;
    }
    if (m_player->state() == media::PlayerState::Closed)
        return;
    if (key == Qt::Key_Space) {
        if (m_player->isPlaying())
            pause();
        else
            play();
    }
    const double step = stepForModifiers(shift);
    m_userSeeking = 1;
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        m_player->step(key == Qt::Key_Left ? -step : step);
    m_userSeeking = 0;
}

void MainWindow::handleWheel(Qt::KeyboardModifiers shift, int wheelDelta, QPoint mousePos, bool overVideo)
{
    m_userSeeking = 1;
    const QPoint p = ui.videoPanel->mapFromGlobal(mousePos);
    // Left and top edges inside, right and bottom edges outside.
    const bool inside = overVideo || ui.videoPanel->rect().contains(p);
    if (inside) {
        const int sign = (wheelDelta > 0) - (wheelDelta < 0);
        // A forward turn steps back; every event is one step whatever its size.
        m_player->step(-sign * stepForModifiers(shift));
    }
    m_userSeeking = 0;
}

void MainWindow::videoClicked()
{
    if (m_player->isPlaying())
        pause();
    else
        play();
}

void MainWindow::videoPressed(Qt::MouseButton button)
{
    if (button == Qt::MiddleButton)
        ui.fullScreenAction->trigger();
}

void MainWindow::toggleFullScreen()
{
    m_player->setFullScreen(!m_player->isFullScreen());
}

void MainWindow::leaveFullScreen()
{
    m_player->setFullScreen(false);
}
