// The position display, the seek bar, and moving on at the end of a file.
#include "app/unit1.h"

#include "player/playersession.h"
#include "player/timefmt.h"
#include "playlist/playlist.h"

#include <QComboBox>
#include <QProgressBar>
#include <QSlider>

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
    if (!m_session->isOpen())
        return;
    Timer1Tag = 1;
    const double duration = m_session->duration();
    const double position = m_session->position();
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
    m_session->seek(TrackBar1->value());
    TrackBar1Tag = 0;
}

void TForm0123456789::fileEnded()
{
    // The next entry, the first after the last; an emptied list clears the graph.
    if (ComboBox1->count() == 0) {
        graphClear();
        return;
    }
    m_playlist->advance();
    ComboBox1Select(this);
}

void TForm0123456789::ProgressBar1MouseDown(Qt::MouseButtons buttons, int x)
{
    if (!(buttons & Qt::LeftButton) || !m_session->isOpen())
        return;
    const int width = ProgressBar1->width();
    if (width <= 0)
        return;
    m_session->seek(m_session->duration() * (double(x) / width));
}
