#pragma once

#include "widgets/knobmath.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

// The rotary dial: a round, raised face with a short indicator line that turns through 300
// degrees, from Min at the lower left clockwise over the top to Max at the lower right.
//
// Every write of Position, Min or Max (by code, mouse or keys) is limited to the range and is
// followed by changed(), also when nothing changed, so listeners can rely on one notification
// per write. A left press on the face takes the focus and turns the knob to the pressed angle;
// dragging turns it further until the pointer enters the dead zone at the bottom. Arrows, Page
// Up/Down, Home and End turn it from the keyboard. The wheel is not handled here: wheelTurned()
// reports the signed delta and the event goes on to the parent.
//
// The control stays square: after a resize the side that grew wins, otherwise the smaller one.
// Resizes are seen once the widget is shown (Qt delivers no resize events before).
class Knob : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor LineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(int Position READ Position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(int PageSize READ pageSize WRITE setPageSize)
    Q_PROPERTY(bool SpringLoaded READ springLoaded WRITE setSpringLoaded)
    Q_PROPERTY(bool AbleKey READ ableKey WRITE setAbleKey)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
public:
    // The indicator colour a new knob starts with (the platform's active caption colour).
    static const QColor DefaultLineColor;

    explicit Knob(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void setMin(int v);
    void setMax(int v);
    void setPosition(int v);

    // A colour equal to the face (the palette's button colour) is refused, so the indicator never
    // disappears into the face.
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& c);

    // Step of Page Up and Page Down.
    int pageSize() const { return m_pageSize; }
    void setPageSize(int v) { m_pageSize = quint16(v); }

    // When on, the knob returns to 0 (limited to the range) after a drag and on focus loss.
    // Switching it on also writes 0 at once.
    bool springLoaded() const { return m_springLoaded; }
    void setSpringLoaded(bool on);

    // Whether the keyboard may turn the knob.
    bool ableKey() const { return m_ableKey; }
    void setAbleKey(bool on) { m_ableKey = on; }

    // Whether Tab reaches the knob. A press on the face takes the focus either way.
    bool tabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool on) { setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus); }

    // An optional label, not owned, that shows "<value> <caption>": the position, or while the
    // pointer is tracked over the knob, the value under the pointer (which may lie beyond the
    // range). It follows the knob's visibility and enabled state.
    QLabel* positionLabel() const;
    void setPositionLabel(QLabel* label);
    QString caption() const { return m_caption; }
    void setCaption(const QString& text);

    // Angle of the indicator in degrees (240 at Min, -60 at Max).
    int angle() const { return m_angle; }

    QSize sizeHint() const override { return {40, 40}; }
    void setVisible(bool visible) override;

Q_SIGNALS:
    void changed();
    // Mouse signals come after the knob's own handling of the event.
    void mousePressed(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos);
    void mouseReleased(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, QPoint pos);
    // Comes before the knob's own handling of the key.
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void wheelTurned(int delta);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void setPositionRange(qint64 position, int min, int max);
    void placeIndicator();
    void updatePositionLabel(int value);
    int positionForAngle(int angle) const;

    void drawFace(QPainter& p) const;
    void drawRing(QPainter& p) const;
    void drawIndicator(QPainter& p) const;

    bool m_mouseLeftOn = false; // pointer tracking, from a left press until leave or dead zone
    QColor m_lineColor = DefaultLineColor;
    int m_min = 0;
    int m_max = 127;
    int m_position = 0;
    QPointer<QLabel> m_positionLabel;
    QString m_caption;
    bool m_springLoaded = false;
    bool m_ableKey = true;
    quint16 m_pageSize = 10;
    int m_diameter = 0; // side as last settled by a resize
    int m_radius = 20;
    float m_angleInterval = 0.0f;
    int m_angle = 0;
    int m_mouseAngle = 0;    // pointer angle as last tracked
    bool m_dragging = false; // a drag that began on the face
    knob::IndicatorEnds m_indicator;
};
