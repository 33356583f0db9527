/*
 * Draws a dial with a pointer line and keeps its integer position inside the range. Changes to
 * either limit or the position go through setPosition, which clamps, repaints and notifies. Mouse
 * presses and wheel turns are only passed on as signals; the position is left to the listeners.
 */
#include "controls/knob.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

TKnob::TKnob(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TKnob::setMin(int v)
{
    m_min = v;
    setPosition(m_position);
}

void TKnob::setMax(int v)
{
    m_max = v;
    setPosition(m_position);
}

void TKnob::setPosition(int v)
{
    // The limits may be reversed, for instance between setMin and setMax, and std::clamp needs
    // them in order.
    const int lo = std::min(m_min, m_max);
    const int hi = std::max(m_min, m_max);
    m_position = std::clamp(v, lo, hi);
    update();
    Q_EMIT changed();
}

void TKnob::setLineColor(const QColor& c)
{
    m_lineColor = c;
    update();
}

void TKnob::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 2;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setBrush(palette().button());
    p.setPen(palette().dark().color());
    p.drawEllipse(box);
    // 300 degrees of travel, starting at the bottom left (240 degrees from 3 o'clock).
    const double span = m_max - m_min;
    // With 0..100, position 50 gives 90 degrees, straight up, and 100 gives -60, the bottom right.
    // An empty range would divide by zero.
    const double frac = span == 0 ? 0.0 : (m_position - m_min) / span;
    const double angle = (240.0 - 300.0 * frac) * std::numbers::pi / 180.0;
    const QPointF c = box.center();
    const double r = side / 2.0 - 3;
    p.setPen(QPen(m_lineColor, 2));
    p.drawLine(c, c + QPointF(r * std::cos(angle), -r * std::sin(angle)));
}

void TKnob::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    Q_EMIT mousePressed(e->button(), e->buttons(), e->position().toPoint());
}

void TKnob::wheelEvent(QWheelEvent* e)
{
    Q_EMIT wheelTurned(e->angleDelta().y());
    // Ignored so that the parent widget gets the event as well.
    e->ignore();
}
