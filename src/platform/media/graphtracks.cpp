#include "platform/media/filtergraph_p.h"
#include "platform/media/sourcefilter_p.h"
#include "platform/media/subtitles_p.h"

namespace media {

std::vector<GstPad*> FilterGraphImpl::audioOutputs() const
{
    std::vector<GstPad*> pads;
    if (const std::shared_ptr<SourceFilter> source = m_renderedSource.lock())
        for (const SourceFilter::Output& out : source->outputs())
            if (out.kind == StreamKind::Audio)
                pads.push_back(out.ghost.get());
    return pads;
}

std::vector<TrackInfo> FilterGraphImpl::tracks() const
{
    std::vector<TrackInfo> list;
    if (const std::shared_ptr<SourceFilter> source = m_renderedSource.lock())
        for (const SourceFilter::Output& out : source->outputs())
            if (out.kind == StreamKind::Audio) {
                TrackInfo info;
                info.kind = TrackKind::Audio;
                if (out.details) {
                    info.language = out.details->language();
                    info.title = out.details->title();
                }
                info.selected = gst_pad_is_linked(out.ghost.get());
                list.push_back(info);
            }
    if (m_subtitles) {
        const int shown = m_subtitles->selected();
        int index = 0;
        for (const auto& track : m_subtitles->tracks()) {
            TrackInfo info;
            info.kind = TrackKind::Subtitle;
            info.language = track->details().language();
            info.title = track->details().title();
            info.file = track->file();
            info.selected = index++ == shown;
            list.push_back(info);
        }
    }
    return list;
}

HResult FilterGraphImpl::selectTrack(TrackKind kind, int index)
{
    if (kind == TrackKind::Subtitle) {
        if (!m_subtitles)
            return VFW_E_NOT_CONNECTED;
        if (index < -1 || index >= int(m_subtitles->tracks().size()))
            return E_INVALIDARG;
        m_subtitles->select(index);
        return S_OK;
    }
    const std::shared_ptr<SourceFilter> source = m_renderedSource.lock();
    const std::vector<GstPad*> outputs = audioOutputs();
    if (!source || index < 0 || index >= int(outputs.size()))
        return E_INVALIDARG;
    GstPad* wanted = outputs[size_t(index)];
    if (gst_pad_is_linked(wanted))
        return S_FALSE;
    GstPad* current = nullptr;
    for (GstPad* pad : outputs)
        if (gst_pad_is_linked(pad))
            current = pad;
    if (!current)
        return VFW_E_NOT_CONNECTED;
    // The audio renderer stays in the pipeline (it may be the pipeline's clock): only its input
    // moves from one stream to the other. The old stream may be waiting inside the renderer
    // (for its clock, or paused after preroll) and the seek's flush would no longer reach it
    // there once it is unlinked: flushed first, so that it lets go.
    const bool streaming = GST_STATE_TARGET(m_pipeline.get()) >= GST_STATE_PAUSED;
    const double position = streaming ? currentPosition() : 0.0;
    const gst::PadPtr input(gst_pad_get_peer(current), gst::Ref::Adopt);
    if (streaming)
        gst_pad_send_event(input.get(), gst_event_new_flush_start());
    source->onUnlinking(current);
    gst_pad_unlink(current, input.get());
    source->onUnlinked(current);
    GstPad* linked = wanted;
    if (gst_pad_link(wanted, input.get()) != GST_PAD_LINK_OK) {
        linked = current;
        gst_pad_link(current, input.get());
    }
    source->onLinked(linked, input.get());
    // The new stream ran ahead while it was drained: a flushing seek starts it, and the
    // picture, where the graph is.
    if (streaming) {
        gst_pad_send_event(input.get(), gst_event_new_flush_stop(TRUE));
        seekPipeline(position, m_rate);
    }
    return linked == wanted ? S_OK : VFW_E_CANNOT_CONNECT;
}

HResult FilterGraphImpl::addSubtitleFile(const QString& path)
{
    if (!m_subtitles)
        return VFW_E_NOT_CONNECTED;
    auto track = std::make_shared<SubtitleTrack>(path);
    if (!loadSubtitleFile(path, *track))
        return VFW_E_UNSUPPORTED_STREAM;
    m_subtitles->addTrack(std::move(track));
    return S_OK;
}

} // namespace media
