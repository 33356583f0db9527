/*
 * Qt Test runs each private slot as a test, once per row where a namesake ending in _data supplies
 * rows.
 */
#pragma once

#include <QObject>

// Playing a rendered graph: seeks, stop, rate, volume, position and graph events.
class TestPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void seekShowsTheFrameContainingTheTime_data();
    void seekShowsTheFrameContainingTheTime();
    void seekWhileRunning_data();
    void seekWhileRunning();
    void frameStepsFromThePosition();
    void stopAndRewindShowsFrameZero();
    void clockStartsWithTheFirstPaint_data();
    void clockStartsWithTheFirstPaint();
    void currentImageIsNativeSize();
    void positionAndDuration();
    void rateKeepsPosition();
    // Holds each compressed frame 60 ms against 33 ms of playing time, so frames must be skipped.
    void lateFramesKeepThePictureMoving();
    void volumeToGain_data();
    void volumeToGain();
    void volumeRange();
    void completeIsPostedOnceAndDrained();
    void deletedTargetIsNeverNotified();
    // Skipped where no pulseaudio executable is found.
    void errorIsReportedOnce();
};
