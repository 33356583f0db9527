// The position display, the seek bar and the graph's event message.
#include "app/unit1.h"

#include "platform/media/filtergraph.h"
#include "player/timefmt.h"

#include <QComboBox>
#include <QProgressBar>
#include <QSlider>

using namespace media;

namespace {

// True while the user holds the seek bar's thumb: the timer then leaves it alone.
bool IsSeekDragging(const QSlider* bar)
{
    return bar->isSliderDown();
}

int wholeSeconds(double seconds)
{
    return std::isfinite(seconds) ? static_cast<int>(seconds) : 0;
}

} // namespace

void TForm0123456789::Timer1Timer(QObject*)
{
    if (TrackBar1Tag == 1)
        return;
    if (!F_GraphBuilder || !F_MediaPosition)
        return;
    Timer1Tag = 1;
    double duration = 0;
    double position = 0;
    F_MediaPosition->duration(duration);
    F_MediaPosition->currentPosition(position);
    setStatusText(1, FormatHms(position) + QLatin1Char('/') + FormatHms(duration));
    ProgressBar1->setValue(wholeSeconds(position));
    if (!IsSeekDragging(TrackBar1))
        TrackBar1->setValue(wholeSeconds(position));
    Timer1Tag = 0;
}

void TForm0123456789::TrackBar1Change(QObject*)
{
    if (Timer1Tag == 1)
        return;
    TrackBar1Tag = 1;
    if (F_GraphBuilder && F_MediaPosition)
        F_MediaPosition->setCurrentPosition(TrackBar1->value());
    TrackBar1Tag = 0;
}

void TForm0123456789::WMGraphNotify()
{
    if (!F_MediaEventEx)
        return;
    long code = 0;
    qintptr param1 = 0;
    qintptr param2 = 0;
    // The field is read afresh for every call: after an end-of-stream advance it holds the
    // new graph, and the old graph's remaining events go with it.
    while (F_MediaEventEx && succeeded(F_MediaEventEx->getEvent(code, param1, param2, 0))) {
        if (code == EC_COMPLETE) {
            if (ComboBox1->count() == 0) {
                graphClear();
            } else {
                const int index = ComboBox1->currentIndex();
                ComboBox1->setCurrentIndex(index < ComboBox1->count() - 1 ? index + 1 : 0);
                ComboBox1Select(this);
            }
        }
        if (F_MediaEventEx)
            F_MediaEventEx->freeEventParams(code, param1, param2);
    }
}

void TForm0123456789::ProgressBar1MouseDown(Qt::MouseButtons buttons, int x)
{
    if (!(buttons & Qt::LeftButton) || !F_GraphBuilder || !F_MediaPosition)
        return;
    const int width = ProgressBar1->width();
    if (width <= 0)
        return;
    F_MediaPosition->setCurrentPosition(F_fDuration * (double(x) / width));
}
