// Drawing of the knob: a raised face lit from the upper left, a ring that shows focus and
// enabled state, and the indicator line.
#include "widgets/knob.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// The pixels of a box given by edges as the face was first drawn (right and bottom exclusive),
// with the path through pixel centres so that a thin antialiased pen covers whole pixels.
QRectF pixelBox(int left, int top, int right, int bottom)
{
    return QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
}

QPointF pixelCentre(QPoint p)
{
    return QPointF(p) + QPointF(0.5, 0.5);
}

// Arc of the ellipse in `box`, counter-clockwise from the direction of `from` to that of `to`,
// both seen from the box's centre.
void drawArcBetween(QPainter& p, const QRectF& box, QPointF from, QPointF to)
{
    const QPointF c = box.center();
    const auto degrees = [&](QPointF q) {
        return std::atan2(c.y() - q.y(), q.x() - c.x()) * 180.0 / std::numbers::pi;
    };
    const double start = degrees(from);
    double span = degrees(to) - start;
    if (span <= 0)
        span += 360.0;
    p.drawArc(box, qRound(start * 16), qRound(span * 16));
}

} // namespace

void Knob::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawFace(p);
    drawRing(p);
    drawIndicator(p);
}

void Knob::drawFace(QPainter& p) const
{
    const int w = width();
    const int h = height();
    const QColor face = palette().color(QPalette::Button);
    p.setPen(QPen(face, 1));
    p.setBrush(face);
    p.drawEllipse(pixelBox(2, 2, w - 2, h - 2));
    p.setBrush(Qt::NoBrush);
    // Lit upper-left half, shaded lower-right half: the face looks raised.
    p.setPen(QPen(palette().color(QPalette::Light), 2));
    drawArcBetween(p, pixelBox(2, 2, w, h), QPointF(w, 0), QPointF(0, h));
    p.setPen(QPen(palette().color(QPalette::Dark), 2));
    drawArcBetween(p, pixelBox(1, 1, w - 1, h - 1), QPointF(0, h), QPointF(w, 0));
}

void Knob::drawRing(QPainter& p) const
{
    const int w = width();
    const int h = height();
    const QColor shadow = palette().color(QPalette::Dark);
    const QRectF box = pixelBox(0, 0, w, h);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(isEnabled() ? QColor(Qt::black) : shadow, 1));
    p.drawEllipse(box);
    // The upper-left half turns black with the focus.
    p.setPen(QPen(hasFocus() ? QColor(Qt::black) : shadow, 1));
    drawArcBetween(p, box, QPointF(w, 0), QPointF(0, h));
}

void Knob::drawIndicator(QPainter& p) const
{
    const QPointF inner = pixelCentre(m_indicator.inner);
    const QPointF outer = pixelCentre(m_indicator.outer);
    const QPointF shade(1, 1);
    p.setPen(QPen(palette().color(QPalette::Light), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(inner + shade, outer + shade);
    p.setPen(QPen(m_lineColor, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(inner, outer);
}
