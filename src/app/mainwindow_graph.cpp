// Opening a playlist entry into a new filter graph, tearing graphs down, and the transport.
#include "app/unit1.h"

#include "platform/media/devices.h"
#include "platform/media/filtergraph.h"
#include "platform/media/sources.h"
#include "platform/media/videorenderer.h"
#include "platform/media/videowindow.h"
#include "player/graphutil.h"
#include "player/pathsplit.h"
#include "widgets/knob.h"
#include "widgets/messages.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

using namespace media;

void TForm0123456789::selectPlay(QObject*)
{
    if (ComboBox1->count() == 0)
        return;
    graphClear();

    F_GraphBuilder.reset();
    F_GraphBuilder = FilterGraph::create();
    F_MediaEventEx = F_GraphBuilder;
    F_MediaEventEx->setNotifyWindow(this, GraphNotifyEvent, 0);
    F_sFileName = ComboBox1->currentText();

    F_VideoRenderer.reset();
    F_VideoRenderer = VideoRenderer::create(VideoRendererKind::Vmr7);
    F_GraphBuilder->addFilter(F_VideoRenderer, QStringLiteral("Video Mix Renderer"));

    HResult hr = F_GraphBuilder->renderFile(F_sFileName);
    // A source that never answered (an address that accepts and stays silent, a pipe nobody
    // writes) would keep the reader waiting just as long on the same source: straight to the
    // message instead of a second wait.
    if (failed(hr) && hr != VFW_E_TIMEOUT) {
        // Fallback: a reader that exposes the file's audio, into the default audio device.
        std::shared_ptr<Filter> reader = createAsfReader();
        F_GraphBuilder->addFilter(reader, QStringLiteral("WM ASF Reader"));
        reader->load(F_sFileName);
        FindDeviceFilter(F_AudioRenderer, CLSID_AudioRendererCategory, DefaultAudioDeviceName);
        F_GraphBuilder->addFilter(F_AudioRenderer, DefaultAudioDeviceName);
        hr = ConnectFilterToFilter(F_GraphBuilder, reader, F_AudioRenderer);
        reader.reset();
    }
    if (failed(hr)) {
        // The half-built graph stays until the next open or teardown.
        showInfoMessage(this, F_sFileName + QLatin1Char('\r') + QStringLiteral("は開けません"));
        ComboBox1->removeItem(ComboBox1->currentIndex());
        ComboBox1->setCurrentIndex(-1);
        saveList();
        return;
    }

    CheckBox_KeepAspectExecute(this);
    F_GraphBuilder->putOwner(Panel_Video);
    F_GraphBuilder->putWindowStyle(WS_CHILD_CLIPSIBLINGS);
    F_GraphBuilder->putMessageDrain(Panel_Video);
    F_GraphBuilder->setWindowForeground(false);
    Panel_VideoResize(this);

    const PathParts parts = splitPath(F_sFileName);
    setWindowTitle(parts.folder);
    setStatusText(2, parts.name);

    long width = 0;
    long height = 0;
    F_GraphBuilder->videoWidth(width);
    F_GraphBuilder->videoHeight(height);
    if (width < 1 || height < 1)
        setStatusText(0, QString());
    else
        setStatusText(0, QStringLiteral("%1×%2").arg(width).arg(height));

    F_MediaPosition.reset();
    F_MediaPosition = F_GraphBuilder;
    F_fDuration = 0;
    F_MediaPosition->duration(F_fDuration);
    const int seconds = static_cast<int>(F_fDuration); // truncated
    TrackBar1->setMaximum(seconds);
    ProgressBar1->setMaximum(seconds);

    acStopExecute(this);
    acPlayExecute(this);
    onryoCyoseiVar(knbOnryo->Position());
    sokudoHenkoVar(knbSokudo->Position());
    m_loaded = true;
}

void TForm0123456789::ComboBox1Select(QObject*)
{
    selectPlay(this);
}

void TForm0123456789::graphClear()
{
    Timer1->stop();
    for (int i = 0; i < 3; ++i)
        setStatusText(i, QString());
    if (!F_GraphBuilder)
        return;
    F_GraphBuilder->stop();
    StopAndDisconnectGraph(F_GraphBuilder);
    // Removing a filter changes the set, so ask again from the start after every removal.
    for (auto filters = F_GraphBuilder->enumFilters(); !filters.empty();
         filters = F_GraphBuilder->enumFilters()) {
        if (failed(F_GraphBuilder->removeFilter(filters.front())))
            break;
    }
}

void TForm0123456789::videoClear(QObject*)
{
    graphClear();
    F_MediaPosition.reset();
    F_MediaEventEx.reset();
    F_VideoRenderer.reset();
    F_GraphBuilder.reset();
}

void TForm0123456789::acPlayExecute(QObject*)
{
    if (!F_GraphBuilder || !F_VideoRenderer)
        return;
    F_GraphBuilder->run();
    m_playing = true;
    Timer1->start();
}

void TForm0123456789::acPauseExecute(QObject*)
{
    if (!F_GraphBuilder)
        return;
    F_GraphBuilder->pause();
    m_playing = false;
}

void TForm0123456789::acStopExecute(QObject*)
{
    if (!F_GraphBuilder)
        return;
    F_GraphBuilder->stop();
    if (F_MediaPosition)
        F_MediaPosition->setCurrentPosition(0);
    F_GraphBuilder->stopWhenReady();
    m_playing = false;
    Timer1Tag = 1;
    TrackBar1->setValue(0);
    Timer1Tag = 0;
}
