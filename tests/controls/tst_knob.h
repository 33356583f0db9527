/*
 * Declares the widget-level cases of the knob. QTest runs the private slots in the order of their
 * declaration, and a slot ending in _data fills the rows for the case that has the same name
 * without the ending.
 */
#pragma once

#include <QObject>

// The knob's values and notifications, keys, wheel, label and size.
class TestKnob : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newKnobDefaults();
    void everyWriteNotifies_data();
    void everyWriteNotifies();
    void changedSeesTheNewState();
    void reversedRange_data();
    void reversedRange();
    void minEqualToMax();
    void keys_data();
    void keys();
    void keysOffStillReported();
    void keyRepeat();
    void unhandledKeysGoToTheParent();
    void wheelIsReportedAndPassedOn_data();
    void wheelIsReportedAndPassedOn();
    void positionLabel();
    void labelFollowsVisibleAndEnabled();
    void lineColorRefusesTheFace();
    void staysSquare_data();
    void staysSquare();
};
