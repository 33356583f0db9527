#include "platform/media/filtergraph_p.h"
#include "platform/media/videorenderer_p.h"
#include "platform/media/videowindow.h"

namespace media {

VideoRendererImpl* FilterGraphImpl::firstVideoRenderer(bool connectedOnly) const
{
    for (const auto& filter : m_filters)
        if (auto* renderer = dynamic_cast<VideoRendererImpl*>(filter.get()))
            if (!connectedOnly || renderer->isConnected())
                return renderer;
    return nullptr;
}

VideoWindow* FilterGraphImpl::videoWindow() const
{
    VideoRendererImpl* renderer = firstVideoRenderer(false);
    return renderer ? renderer->window() : nullptr;
}

HResult FilterGraphImpl::videoWidth(long& width)
{
    width = 0;
    long height = 0;
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->nativeVideoSize(width, height) : E_NOINTERFACE;
}

HResult FilterGraphImpl::videoHeight(long& height)
{
    height = 0;
    long width = 0;
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->nativeVideoSize(width, height) : E_NOINTERFACE;
}

HResult FilterGraphImpl::getCurrentImage(long* size, unsigned char* buffer)
{
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->getCurrentImage(size, buffer) : E_NOINTERFACE;
}

// The image is the decoded frame at native size: a cached frame on show (painted size) makes
// the pipeline cue the real one, and while stopped or paused a cue still on its way is waited
// for (bounded). While running it is the newest frame.
void FilterGraphImpl::settleCue()
{
    syncPipeline();
    if (m_state != FilterState::Running)
        waitForCue();
}

namespace {

// Runs `f` on the window of the graph's first video renderer.
template <typename F> HResult onWindow(VideoRendererImpl* renderer, F&& f)
{
    if (!renderer)
        return E_NOINTERFACE;
    VideoWindow* window = renderer->window();
    if (!window)
        return E_UNEXPECTED; // its owner deleted it
    f(*window);
    return S_OK;
}

} // namespace

HResult FilterGraphImpl::putOwner(QWidget* owner)
{
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { w.putOwner(owner); });
}

HResult FilterGraphImpl::putWindowStyle(long style)
{
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { w.putWindowStyle(style); });
}

HResult FilterGraphImpl::putMessageDrain(QWidget* drain)
{
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { w.putMessageDrain(drain); });
}

HResult FilterGraphImpl::setWindowForeground(bool foreground)
{
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { w.setWindowForeground(foreground); });
}

HResult FilterGraphImpl::setWindowPosition(int left, int top, int width, int height)
{
    return onWindow(firstVideoRenderer(false),
                    [&](VideoWindow& w) { w.setWindowPosition(left, top, width, height); });
}

HResult FilterGraphImpl::fullScreenMode(bool& on)
{
    on = false;
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { on = w.fullScreenMode(); });
}

HResult FilterGraphImpl::putFullScreenMode(bool on)
{
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { w.putFullScreenMode(on); });
}

HResult FilterGraphImpl::putAutoShow(bool on)
{
    return onWindow(firstVideoRenderer(false), [&](VideoWindow& w) { w.putAutoShow(on); });
}

} // namespace media
