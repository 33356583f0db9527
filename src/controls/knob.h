#pragma once

#include <QColor>
#include <QWidget>

// The rotary dial: an integer Position within Min..Max shown over a 300 degree arc.
// Every write of Position is limited to the range and followed by changed(), also when the
// value stays the same, so listeners can rely on one notification per write.
class TKnob : public QWidget
{
    Q_OBJECT
public:
    explicit TKnob(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void setMin(int v);
    void setMax(int v);
    void setPosition(int v);

    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& c);

Q_SIGNALS:
    void changed();
    void mousePressed(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos);
    void wheelTurned(int delta);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    QColor m_lineColor = Qt::darkBlue;
};
