#pragma once

#include <QObject>

// Turning the knob with the mouse: press, drag, the dead zone, hovering after a release, the
// corners, spring-loading and focus.
class TestKnobMouse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pressTurnsToThePressedAngle_data();
    void pressTurnsToThePressedAngle();
    void otherButtonsOnlyReport();
    void dragStopsInTheDeadZone_data();
    void dragStopsInTheDeadZone();
    void hoverAfterReleaseMovesOnlyTheLabel();
    void pressInACornerOnlyTracks();
    void springLoaded_data();
    void springLoaded();
    void focusLossEndsTheDrag();
};
