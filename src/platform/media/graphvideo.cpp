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

QSize FilterGraphImpl::videoSize() const
{
    VideoRendererImpl* renderer = firstVideoRenderer(true);
    return renderer ? renderer->nativeVideoSize() : QSize(0, 0);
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
    syncPipeline(false);
    if (m_state != FilterState::Running)
        waitForCue();
}

VideoWindow* FilterGraph::videoWindow() const
{
    return d->videoWindow();
}

} // namespace media
