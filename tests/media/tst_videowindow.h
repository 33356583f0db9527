#pragma once

#include <QObject>

// The video window: where the picture goes, what it shows, when it is shown, full screen and
// the events it hands to the message drain.
class TestVideoWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictureRectIn_data();
    void pictureRectIn();
    void letterBoxAndStretch_data();
    void letterBoxAndStretch();
    void ownerGrabShowsTheFrame();
    void shownOnlyWhenConnectedOwnedAndAutoShow();
    void onlyVmr7HasAspectControl();
    void fullScreenAndBack();
    void fullScreenEventsReachTheDrain();
    void framesFollowTheWindowWhileTheStreamChangesSize();
};
