#include "widgets/knob.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

// Windows' default active caption colour.
const QColor Knob::DefaultLineColor = QColor(0x99, 0xB4, 0xD1);

Knob::Knob(QWidget* parent) : QWidget(parent)
{
    setTabStop(true);
    // Tracking goes on without a button after a release, so moves are needed without buttons too.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(40, 40);
    m_angleInterval = knob::angleInterval(m_min, m_max);
    m_angle = knob::angleForPosition(m_position, m_min, m_angleInterval);
    m_indicator = knob::indicatorEnds(m_angle, m_radius);
}

void Knob::setMin(int v)
{
    setPositionRange(m_position, v, m_max);
}

void Knob::setMax(int v)
{
    setPositionRange(m_position, m_min, v);
}

void Knob::setPosition(int v)
{
    setPositionRange(v, m_min, m_max);
}

// The single path of every write of Position, Min and Max. The indicator, the label and
// changed() follow on every call, also when nothing changed.
void Knob::setPositionRange(qint64 position, int min, int max)
{
    if (min != m_min) {
        m_min = min;
        m_angleInterval = knob::angleInterval(m_min, m_max);
    }
    if (max != m_max) {
        m_max = max;
        m_angleInterval = knob::angleInterval(m_min, m_max);
    }
    m_position = knob::limitPosition(position, m_min, m_max);
    m_angle = knob::angleForPosition(m_position, m_min, m_angleInterval);
    placeIndicator();
    updatePositionLabel(m_position);
    Q_EMIT changed();
}

int Knob::positionForAngle(int angle) const
{
    return knob::positionForAngle(angle, m_min, m_angleInterval);
}

// Moves the indicator and repaints only the pixels of its old and new line.
void Knob::placeIndicator()
{
    const knob::IndicatorEnds ends = knob::indicatorEnds(m_angle, m_radius);
    update(knob::indicatorBounds(m_indicator));
    update(knob::indicatorBounds(ends));
    m_indicator = ends;
}

void Knob::setLineColor(const QColor& c)
{
    if (c == m_lineColor || c.rgba() == palette().color(QPalette::Button).rgba())
        return;
    m_lineColor = c;
    update();
}

void Knob::setSpringLoaded(bool on)
{
    m_springLoaded = on;
    if (on)
        setPosition(0);
}

QLabel* Knob::positionLabel() const
{
    return m_positionLabel;
}

void Knob::setPositionLabel(QLabel* label)
{
    if (label != m_positionLabel)
        m_positionLabel = label;
    if (m_positionLabel) {
        m_positionLabel->setEnabled(isEnabled());
        updatePositionLabel(m_position);
    }
}

void Knob::setCaption(const QString& text)
{
    m_caption = text;
    updatePositionLabel(m_position);
}

void Knob::updatePositionLabel(int value)
{
    if (m_positionLabel)
        m_positionLabel->setText(QString::number(value) + QLatin1Char(' ') + m_caption);
}

void Knob::setVisible(bool visible)
{
    if (m_positionLabel)
        m_positionLabel->setVisible(visible);
    QWidget::setVisible(visible);
}

void Knob::resizeEvent(QResizeEvent* e)
{
    const int d = knob::squareSide(m_diameter, e->size());
    m_diameter = d;
    m_radius = d / 2;
    // Re-enters with a square size, which keeps d.
    if (e->size() != QSize(d, d))
        resize(d, d);
    m_indicator = knob::indicatorEnds(m_angle, m_radius);
    QWidget::resizeEvent(e);
}

void Knob::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_mouseLeftOn = true;
        // A press in the corners outside the face only starts tracking.
        if (knob::insideFace(pos, size())) {
            // The press turns the knob to the pressed angle, not to one tracked earlier.
            m_mouseAngle = knob::pointerAngle(pos, size());
            setFocus(Qt::MouseFocusReason);
            m_dragging = true;
            setPosition(positionForAngle(m_mouseAngle));
        }
    }
    Q_EMIT mousePressed(e->button(), e->buttons(), pos);
}

void Knob::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_mouseLeftOn) {
        m_mouseAngle = knob::pointerAngle(pos, size());
        if (knob::inDeadZone(m_mouseAngle))
            m_mouseLeftOn = false; // this event still counts, the next ones do not
        const int v = positionForAngle(m_mouseAngle);
        if (m_dragging && v != m_position)
            setPosition(v);
        // The label shows the value under the pointer, unlimited, also when not dragging.
        updatePositionLabel(v);
    }
    Q_EMIT mouseMoved(e->buttons(), pos);
}

void Knob::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_dragging) {
        if (m_springLoaded) {
            setPosition(0);
        } else {
            const int v = positionForAngle(m_mouseAngle);
            if (v != m_position)
                setPosition(v);
        }
        m_dragging = false;
    }
    // Tracking is left on: hovering after a release still moves the label.
    Q_EMIT mouseReleased(e->button(), e->buttons(), e->position().toPoint());
}

void Knob::leaveEvent(QEvent* e)
{
    m_mouseLeftOn = false;
    updatePositionLabel(m_position);
    QWidget::leaveEvent(e);
}

// Arrow keys reach the focused widget in Qt without asking, so nothing is needed to keep them
// from moving the focus.
void Knob::keyPressEvent(QKeyEvent* e)
{
    Q_EMIT keyPressed(e->key(), e->modifiers());
    const std::optional<qint64> target =
        m_ableKey ? knob::positionForKey(e->key(), m_position, m_min, m_max, m_pageSize) : std::nullopt;
    if (!target) {
        QWidget::keyPressEvent(e);
        return;
    }
    setPositionRange(*target, m_min, m_max);
}

void Knob::wheelEvent(QWheelEvent* e)
{
    // The owner turns the knob; the event goes on to the parents as well.
    Q_EMIT wheelTurned(e->angleDelta().y());
    e->ignore();
}

void Knob::focusInEvent(QFocusEvent* e)
{
    update(); // the ring shows the focus
    QWidget::focusInEvent(e);
}

void Knob::focusOutEvent(QFocusEvent* e)
{
    m_dragging = false;
    if (m_springLoaded)
        setPosition(0);
    update();
    QWidget::focusOutEvent(e);
}

void Knob::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        if (m_positionLabel)
            m_positionLabel->setEnabled(isEnabled());
        update();
    }
    QWidget::changeEvent(e);
}
