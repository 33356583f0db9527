#pragma once

#include <QObject>

// The video renderer's cache of recent frames: seeks back while stopped or paused show the
// exact frame at once, the pipeline still ends up where the graph is, and memory stays bounded.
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
    void memoryIsBounded_data();
    void memoryIsBounded();
};
