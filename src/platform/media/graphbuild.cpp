/*
 * Opens a media file into the graph and connects its streams to renderers. The source filter joins
 * the graph first, the pipeline is then brought far enough up for the streams to appear, and only
 * then are they linked or drained. Opening notes the state the pipeline had before, and closing
 * goes back to it, so a close relies on an open having come first. A failure at any stage closes
 * the source and takes its filter out again.
 */
#include "platform/media/audiorenderer_p.h"
#include "platform/media/devices.h"
#include "platform/media/filtergraph_p.h"
#include "platform/media/mediauri_p.h"
#include "platform/media/sourcefilter_p.h"
#include "platform/media/subtitles_p.h"
#include "platform/media/videorenderer_p.h"

#include <QFileInfo>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

HResult FilterGraphImpl::renderFile(const QString& path)
{
    // Fails before anything is built when the file cannot be there.
    QByteArray uri;
    bool remote = false;
    if (const HResult hr = toUri(path, uri, remote); failed(hr))
        return hr;
    const std::shared_ptr<SourceFilter> source = SourceFilter::create(SourceFilter::Mode::AllStreams);
    if (!source)
        return E_FAIL;
    addFilter(source, path);
    // An error reported for an earlier file would otherwise keep this one's from becoming an
    // event.
    m_bus->rearmErrorReport();
    HResult hr = openSource(*source, path);
    if (succeeded(hr)) {
        hr = renderStreams(*source);
        // Only for a failed rendering: openSource has already closed the source when it fails
        // itself.
        if (failed(hr))
            closeSource(*source);
    }
    if (failed(hr)) {
        removeFilter(source);
        return hr;
    }
    m_renderedSource = source;
    // Until the graph runs, currentPosition answers exactly 0 from this, without asking the sinks.
    m_cuedPosition = 0.0;
    m_cueDeferred = false;
    m_audioBehind = false;
    m_lastPosition = 0;
    // run() measures from here how long the sound stream has waited unplayed: after 40 ms it may
    // keep the stream, after 150 ms it may start it afresh (the limit is 100 ms).
    m_audioStartedAfresh = Clock::now();
    return hr;
}

HResult FilterGraphImpl::openSource(SourceFilter& source, const QString& path)
{
    QByteArray uri;
    bool remote = false;
    if (const HResult hr = toUri(path, uri, remote); failed(hr))
        return hr;
    const auto deadline = Clock::now() + std::chrono::seconds(remote ? 10 : 5);

    source.setUri(uri);
    // Streaming threads (the bus sync handler) until the sink is removed below.
    m_bus->setErrorSink([&source](HResult hr) { source.noteError(hr); });
    GstState state = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(m_pipeline.get(), &state, &pending, 0);
    // A change still under way counts as done: READY with PAUSED pending is noted as PAUSED.
    m_stateBeforeOpen = pending != GST_STATE_VOID_PENDING ? pending : state;
    // A locked element ignores its parent's state changes, so this must come before the pipeline
    // is paused.
    gst_element_set_locked_state(source.element(), FALSE);
    // Streams are held back by blocking probes as they appear (SourceFilter), so pausing
    // only starts finding them.
    GstStateChangeReturn ret;
    if (m_stateBeforeOpen < GST_STATE_PAUSED)
        ret = gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    else
        ret = gst_element_sync_state_with_parent(source.element()) ? GST_STATE_CHANGE_SUCCESS
                                                                   : GST_STATE_CHANGE_FAILURE;
    HResult error = E_FAIL;
    const auto found =
        source.waitForStreams(ret == GST_STATE_CHANGE_FAILURE ? Clock::now() : deadline, error);
    // The sink refers to `source`. The bus calls it with its mutex held and this call takes the
    // same mutex, so no call is still running afterwards.
    m_bus->setErrorSink(nullptr);
    if (found != SourceFilter::Found::Streams) {
        closeSource(source);
        return found == SourceFilter::Found::TimedOut && ret != GST_STATE_CHANGE_FAILURE ? VFW_E_TIMEOUT
                                                                                         : error;
    }
    source.exposeStreams();
    return S_OK;
}

// Locks the source before the pipeline's state goes back, so that the change leaves it alone. A
// pipeline that was already paused or playing when the file was opened keeps its state.
void FilterGraphImpl::closeSource(SourceFilter& source)
{
    gst_element_set_locked_state(source.element(), TRUE);
    source.reset();
    if (m_stateBeforeOpen < GST_STATE_PAUSED)
        gst_element_set_state(m_pipeline.get(), m_stateBeforeOpen);
}

// Connects the source's first video stream to the first free video renderer in the graph and
// its first audio stream to a new default audio renderer; drains the rest. Text streams are
// drained too: their cues are read off as they pass, to show over the picture.
HResult FilterGraphImpl::renderStreams(SourceFilter& source)
{
    auto subtitles = std::make_shared<SubtitleSet>();
    VideoRendererImpl* videoRenderer = nullptr;
    std::vector<GstPad*> outputs;
    for (const auto& out : source.outputs())
        outputs.push_back(out.ghost.get());
    int rendered = 0;
    bool videoDone = false, audioDone = false;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const StreamKind kind = source.outputs()[i].kind;
        const std::shared_ptr<PinImpl> pin = source.pinFor(outputs[i]);
        bool linked = false;
        if (kind == StreamKind::Video && !videoDone) {
            if (VideoRendererImpl* renderer = freeVideoRenderer()) {
                linked = succeeded(link(*pin, *renderer->pinFor(renderer->pinPads().front())));
                if (linked) {
                    renderer->setSourceUri(source.uri());
                    videoRenderer = renderer;
                }
            }
            // Set only by a link that worked: after a failed one, the next video stream gets its
            // turn.
            videoDone = linked;
        } else if (kind == StreamKind::Audio && !audioDone) {
            if (const std::shared_ptr<AudioRenderer> audio = AudioRenderer::create()) {
                addFilter(audio, DefaultAudioDeviceName);
                linked = succeeded(link(*pin, *audio->pinFor(audio->pinPads().front())));
                if (!linked)
                    removeFilter(audio);
            }
            audioDone = linked;
        } else if (kind == StreamKind::Text && source.outputs()[i].subtitles) {
            subtitles->addTrack(source.outputs()[i].subtitles);
        }
        if (linked)
            ++rendered;
        else
            source.drain(outputs[i]);
    }
    if (rendered == 0)
        return VFW_E_CANNOT_RENDER;
    m_subtitles = std::move(subtitles);
    if (videoRenderer && videoRenderer->window())
        videoRenderer->window()->setSubtitles(m_subtitles);
    // Text streams count as outputs but never as rendered: video, sound and one subtitle track
    // give 2 of 3, a partial render.
    return rendered == int(outputs.size()) ? S_OK : VFW_S_PARTIAL_RENDER;
}

// The first renderer, in the graph's order, with neither a connection nor a dangling peer. The
// graph keeps ownership; nullptr leaves the video stream to be drained.
VideoRendererImpl* FilterGraphImpl::freeVideoRenderer() const
{
    for (const auto& filter : m_filters)
        if (auto* renderer = dynamic_cast<VideoRendererImpl*>(filter.get()))
            if (!renderer->isConnected() && !renderer->danglingPeer(renderer->pinPads().front()))
                return renderer;
    return nullptr;
}

} // namespace media
