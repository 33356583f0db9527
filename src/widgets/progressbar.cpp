#include "progressbar.h"

#include <QMouseEvent>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

// Seen before the bar's own handling; a double click is no press here.
bool SeekProgressBar::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        Q_EMIT pressed(mouse->buttons(), qRound(mouse->position().x()));
        break;
    }
    case QEvent::Enter:
        Q_EMIT entered();
        break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        Q_EMIT hovered(qRound(mouse->position().x()), qRound(mouse->position().y()));
        break;
    }
    case QEvent::Leave:
        Q_EMIT left();
        break;
    default:
        break;
    }
    return QProgressBar::event(e);
}

void SeekProgressBar::paintEvent(QPaintEvent* event)
{
    if (minimum() != maximum()) {
        QProgressBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // A determinate bar at its start: drawn once, no animation.
    option.maximum = option.minimum + 1;
    option.progress = option.minimum;
    painter.drawControl(QStyle::CE_ProgressBar, option);
}
