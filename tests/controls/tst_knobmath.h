#pragma once

#include <QObject>

// The knob's arithmetic on its own: angles, positions, limits, pointer angles, the face, the
// square size, the indicator ends and the keys.
class TestKnobMath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundHalfEven_data();
    void roundHalfEven();
    void angleForPosition_data();
    void angleForPosition();
    void positionForAngle_data();
    void positionForAngle();
    void limitPosition_data();
    void limitPosition();
    void pointerAngle_data();
    void pointerAngle();
    void insideFace_data();
    void insideFace();
    void squareSide_data();
    void squareSide();
    void indicatorEnds_data();
    void indicatorEnds();
    void positionForKey_data();
    void positionForKey();
};
