#pragma once

#include <QObject>

// The video renderer's cache of recent frames: seeks back while stopped or paused show the
// exact frame at once, the pipeline still ends up where the graph is, and memory stays bounded.
// Once a pause settles, the frames before the one on screen are decoded into it in the
// background, so that steps back find them there.
class TestFrameCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepsBackShowTheExactFrameAtOnce_data();
    void stepsBackShowTheExactFrameAtOnce();
    void stepsBeyondTheCacheAreExact();
    void playbackGoesOnFromTheSteppedFrame_data();
    void playbackGoesOnFromTheSteppedFrame();
    void lateFrameOfAnEarlierSeekIsNotShown();
    void settledPauseFillsTheFramesBefore_data();
    void settledPauseFillsTheFramesBefore();
    void memoryIsBounded_data();
    void memoryIsBounded();
    void playingKeepsNoFrames();
};
