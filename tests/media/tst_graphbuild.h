#pragma once

#include <QObject>

// Building and tearing down graphs: renderFile, pins, the ASF reader fallback, devices.
class TestGraphBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renderVideoAndAudio();
    void renderAudioOnly();
    void renderFailureLeavesGraph_data();
    void renderFailureLeavesGraph();
    void urlWaitIsBounded();
    void teardownAsThePlayerDoes();
    void disconnectIsPerEnd();
    void asfReaderFallback();
    void asfReaderRefuses_data();
    void asfReaderRefuses();
    void deviceEnumerator();
    void repeatedOpensLeakNothing();
};
