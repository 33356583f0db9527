#pragma once

#include <QObject>

// Accurate seeks with the decoder's unreferenced pictures before the target left undecoded:
// every frame of a group of pictures still comes out exact.
class TestDecodeSkip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyFrameOfAGroupIsExact_data();
    void everyFrameOfAGroupIsExact();
};
