// The rate and volume dials and the output level meter.
#include "app/unit1.h"

#include "controls/knob.h"
#include "platform/media/filtergraph.h"
#include "playback/dials.h"

using namespace media;

void TForm0123456789::onryoInit()
{
    VolumeSetting = 50;
    knbOnryo->setPosition(50);
    knbOnryo->setToolTip(volumeHint(50));
}

void TForm0123456789::sokudoInit()
{
    RateSetting = 10;
    knbSokudo->setPosition(10);
    knbSokudo->setToolTip(ratePhrase());
}

void TForm0123456789::onryoCyoseiVar(int v)
{
    if (!F_MediaPosition)
        return;
    F_BasicAudio.reset();
    F_BasicAudio = F_GraphBuilder;
    if (F_BasicAudio)
        F_BasicAudio->setVolume(volumeForLevel(v));
    VolumeSetting = v;
    knbOnryo->setToolTip(volumeHint(v));
}

void TForm0123456789::sokudoHenkoVar(int v)
{
    if (!F_MediaPosition)
        return;
    F_MediaPosition->setRate(knbSokudo->Position() / 10.0);
    RateSetting = v;
    knbSokudo->setToolTip(rateHint(v / 10.0));
    knbSokudo->setLineColor(knbSokudo->Position() == 10 ? QColor(0, 0, 0x80) : QColor(255, 99, 71));
}

void TForm0123456789::createMeter()
{
    // The output level meter arrives with the audio subsystem; the bars stay at 0 until then.
}

void TForm0123456789::Timer2Timer(QObject*) {}
