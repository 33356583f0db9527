#pragma once

#include <QObject>

// What the knob paints: face, ring, indicator, and the indicator alone after a position write.
class TestKnobPaint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void indicatorAndRing();
    void largerKnobDrawsLargerIndicator();
    void positionWriteRepaintsOnlyTheIndicator_data();
    void positionWriteRepaintsOnlyTheIndicator();
};
