#pragma once

#include "platform/media/filter.h"
#include "platform/media/hresult.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace media {

enum class FilterState
{
    Stopped,
    Paused,
    Running
};

// The filter graph manager: one object offering what IGraphBuilder, IMediaControl,
// IMediaEventEx, IMediaPosition, IBasicAudio, IBasicVideo and IVideoWindow offer. The
// player holds it through several std::shared_ptr copies, one per interface it uses.
// Every member runs on the UI thread. Blocking calls (renderFile, stopWhenReady) wait a
// bounded time.
class FilterGraph
{
public:
    static std::shared_ptr<FilterGraph> create();
    virtual ~FilterGraph() = default;

    // IGraphBuilder / IFilterGraph
    virtual HResult addFilter(const std::shared_ptr<Filter>& filter, const QString& name) = 0;
    virtual HResult removeFilter(const std::shared_ptr<Filter>& filter) = 0;
    // A snapshot of the filters in the graph, most recently added first (as EnumFilters).
    virtual std::vector<std::shared_ptr<Filter>> enumFilters() const = 0;
    virtual std::shared_ptr<Filter> findFilterByName(const QString& name) const = 0;
    // Renders a local path or a URL: adds a source filter, connects its video stream to the
    // first free video renderer already in the graph (decoders inserted) and its first audio
    // stream to a new default audio renderer. S_OK when every stream found a renderer,
    // VFW_S_PARTIAL_RENDER when some did, a failure code when none did (the graph is then
    // left as it was before the call).
    virtual HResult renderFile(const QString& path) = 0;
    // Connects an output pin to an input pin, inserting converters and decoders as needed.
    virtual HResult connect(const std::shared_ptr<Pin>& output, const std::shared_ptr<Pin>& input) = 0;

    // IMediaControl
    virtual HResult run() = 0;
    virtual HResult pause() = 0;
    virtual HResult stop() = 0;
    // Cues the frame at the current position and shows it while the graph stays stopped.
    // Does not wait for it: S_FALSE while it is on its way (the window shows it when it
    // comes; getCurrentImage waits for it, bounded).
    virtual HResult stopWhenReady() = 0;
    virtual FilterState state() const = 0;

    // IMediaEventEx. Events are queued by the graph; a QEvent of the given type is posted to
    // the target whenever the queue goes from empty to non-empty.
    virtual HResult setNotifyWindow(QObject* target, int eventType, qintptr instanceData) = 0;
    // Takes the next queued event; E_ABORT when the queue stays empty for timeoutMs.
    virtual HResult getEvent(long& code, qintptr& param1, qintptr& param2, int timeoutMs) = 0;
    virtual HResult freeEventParams(long code, qintptr param1, qintptr param2) = 0;

    // IMediaPosition: seconds of stream time.
    virtual HResult duration(double& seconds) = 0;
    virtual HResult currentPosition(double& seconds) = 0;
    virtual HResult setCurrentPosition(double seconds) = 0;
    virtual HResult rate(double& rate) = 0;
    virtual HResult setRate(double rate) = 0;

    // IBasicAudio: hundredths of a decibel, -10000 (silence) .. 0.
    virtual HResult volume(long& volume) = 0;
    virtual HResult setVolume(long volume) = 0;

    // IBasicVideo, forwarded to the connected video renderer (E_NOINTERFACE without one).
    virtual HResult videoWidth(long& width) = 0;
    virtual HResult videoHeight(long& height) = 0;
    virtual HResult getCurrentImage(long* size, unsigned char* buffer) = 0;

    // IVideoWindow, forwarded to the first video renderer in the graph
    // (E_NOINTERFACE without one).
    virtual HResult putOwner(QWidget* owner) = 0;
    virtual HResult putWindowStyle(long style) = 0;
    virtual HResult putMessageDrain(QWidget* drain) = 0;
    virtual HResult setWindowForeground(bool foreground) = 0;
    virtual HResult setWindowPosition(int left, int top, int width, int height) = 0;
    virtual HResult fullScreenMode(bool& on) = 0;
    virtual HResult putFullScreenMode(bool on) = 0;
    virtual HResult putAutoShow(bool on) = 0;
};

} // namespace media
