#include "videopanel.h"

#include <QMouseEvent>
#include <QResizeEvent>

void VideoPanel::setCoversScreen(std::function<bool()> coversScreen)
{
    m_coversScreen = std::move(coversScreen);
}

// Seen before the label's own handling, which leaves mouse events to the parents: the full-screen
// picture re-sends its input here, mapped to this panel.
bool VideoPanel::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Resize:
        Q_EMIT resized(static_cast<QResizeEvent*>(e)->size());
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        m_leftPressed = mouse->button() == Qt::LeftButton;
        Q_EMIT pressed(mouse->button());
        break;
    }
    case QEvent::MouseButtonDblClick:
        m_leftPressed = false;
        Q_EMIT doubleClicked(static_cast<QMouseEvent*>(e)->button());
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // Left and top edges inside, right and bottom edges outside.
        const bool click =
            mouse->button() == Qt::LeftButton && m_leftPressed &&
            ((m_coversScreen && m_coversScreen()) || rect().contains(mouse->position().toPoint()));
        m_leftPressed = false;
        Q_EMIT released(mouse->button());
        if (click)
            Q_EMIT clicked();
        break;
    }
    default:
        break;
    }
    return QLabel::event(e);
}
