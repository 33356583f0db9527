/*
 * Opens a URI with uridecodebin and offers its decoded streams as ghost pads of one bin. Streaming
 * threads collect new pads, blocked, in a mutex-guarded Shared; waitForStreams() sleeps until the
 * list is complete, an error is noted or the deadline passes, and exposeStreams() then takes the
 * list and builds the outputs. From there an output is held by its block probe, flows once linked,
 * or is drained by a drop probe. The order is setUri(), waitForStreams(), exposeStreams(),
 * linking, prepareToStream(); reset() clears the way for another source.
 */
#include "platform/media/sourcefilter_p.h"

#include "platform/media/filtergraph_p.h"
#include "platform/media/sources.h"
#include "platform/media/subtitles_p.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace media {

// Owned jointly by the filter and its signal connections, so a callback on a streaming thread does
// not find it destroyed. The mutex guards found, noMorePads, settled and error.
struct SourceFilter::Shared
{
    struct FoundPad
    {
        gst::PadPtr pad;
        gulong blockProbe;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FoundPad> found;
    bool noMorePads = false;
    // The UI thread has taken the streams; pads that come later are drained.
    bool settled = false;
    std::optional<HResult> error;
};

namespace {

// Streaming thread: keeps the stream blocked until the UI thread links or drains it.
GstPadProbeReturn holdStream(GstPad*, GstPadProbeInfo*, gpointer)
{
    // OK from a blocking probe leaves the pad blocked; removing the probe is what lets data go on.
    return GST_PAD_PROBE_OK;
}

// Streaming thread.
GstPadProbeReturn dropData(GstPad*, GstPadProbeInfo*, gpointer)
{
    // The pushing element still sees success, where an unlinked pad would return a not-linked
    // error and could stop the source.
    return GST_PAD_PROBE_DROP;
}

// Streaming or UI thread.
gulong addDrop(GstPad* pad)
{
    return gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM, dropData, nullptr, nullptr);
}

// Streaming thread (uridecodebin exposing a stream).
void onPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto& shared = gst::userData<SourceFilter::Shared>(data);
    // The same lock covers the swap in exposeStreams(), so a pad either lands in found or is
    // drained, and none is lost between the two.
    std::lock_guard lock(shared.mutex);
    if (shared.settled) {
        // A stream that appears after the graph was built has no renderer.
        addDrop(pad);
        return;
    }
    const gulong probe =
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, holdStream, nullptr, nullptr);
    shared.found.push_back({gst::PadPtr(pad, gst::Ref::Add), probe});
}

// Streaming thread.
void onNoMorePads(GstElement*, gpointer data)
{
    auto& shared = gst::userData<SourceFilter::Shared>(data);
    std::lock_guard lock(shared.mutex);
    shared.noMorePads = true;
    shared.changed.notify_all();
}

// Streaming thread: notes what a stream's events say about it.
GstPadProbeReturn recordDetails(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    gst::userData<StreamDetails>(data).noteEvent(GST_PAD_PROBE_INFO_EVENT(info));
    return GST_PAD_PROBE_OK;
}

// Streaming thread: a text stream's events and cues go into its track. Added before the probe
// that drains the stream, so it sees everything that one drops.
GstPadProbeReturn recordSubtitles(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& track = gst::userData<SubtitleTrack>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
        track.noteBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
    else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)
        track.noteEvent(GST_PAD_PROBE_INFO_EVENT(info));
    return GST_PAD_PROBE_OK;
}

} // namespace

StreamKind streamKind(GstCaps* caps)
{
    // Empty and ANY caps have no structure 0 to read a name from.
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return StreamKind::Other;
    const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    if (g_str_has_prefix(name, "video/"))
        return StreamKind::Video;
    if (g_str_has_prefix(name, "audio/"))
        return StreamKind::Audio;
    if (g_str_has_prefix(name, "text/"))
        return StreamKind::Text;
    return StreamKind::Other;
}

std::shared_ptr<SourceFilter> SourceFilter::create(Mode mode)
{
    gst::ensureInit();
    gst::ElementPtr bin(gst_bin_new(nullptr), gst::Ref::Sink);
    gst::ElementPtr decoder = gst::makeElement("uridecodebin");
    if (!decoder)
        return nullptr;
    gst_bin_add(GST_BIN(bin.get()), decoder.get());
    return std::make_shared<SourceFilter>(mode, std::move(bin), std::move(decoder));
}

SourceFilter::SourceFilter(Mode mode, gst::ElementPtr bin, gst::ElementPtr decoder)
    : FilterImpl<Filter>(std::move(bin)), m_mode(mode), m_decoder(std::move(decoder)),
      m_shared(std::make_shared<Shared>())
{
    gst::connectSignal(m_decoder.get(), "pad-added", G_CALLBACK(onPadAdded), m_shared);
    gst::connectSignal(m_decoder.get(), "no-more-pads", G_CALLBACK(onNoMorePads), m_shared);
}

SourceFilter::~SourceFilter()
{
    stopElement();
}

HResult SourceFilter::load(const QString& path)
{
    FilterGraphImpl* graph = graphImpl();
    if (!graph)
        return VFW_E_WRONG_STATE;
    // One source per filter: reset() has to empty the outputs before another load.
    if (!m_outputs.empty())
        return VFW_E_WRONG_STATE;
    const HResult hr = graph->openSource(*this, path);
    if (failed(hr))
        return hr;
    if (m_outputs.empty()) {
        // The reader offers audio only; a file without audio is of no use to it.
        graph->closeSource(*this);
        return VFW_E_UNSUPPORTED_STREAM;
    }
    return S_OK;
}

void SourceFilter::setUri(const QByteArray& uri)
{
    g_object_set(m_decoder.get(), "uri", uri.constData(), nullptr);
}

QByteArray SourceFilter::uri() const
{
    gchar* value = nullptr;
    g_object_get(m_decoder.get(), "uri", &value, nullptr);
    const gst::CharPtr owned(value);
    return QByteArray(value);
}

SourceFilter::Found SourceFilter::waitForStreams(std::chrono::steady_clock::time_point deadline,
                                                 HResult& error)
{
    std::unique_lock lock(m_shared->mutex);
    // The predicate is tested before sleeping, so a notification that came earlier is not missed.
    // An error wins when both are set, and the out-parameter is written in that case alone.
    m_shared->changed.wait_until(lock, deadline, [&] { return m_shared->noMorePads || m_shared->error; });
    if (m_shared->error) {
        error = *m_shared->error;
        return Found::Failed;
    }
    return m_shared->noMorePads ? Found::Streams : Found::TimedOut;
}

// Any thread (the bus sync handler).
void SourceFilter::noteError(HResult hr)
{
    std::lock_guard lock(m_shared->mutex);
    // The first error is kept until reset(); later ones do not replace it.
    if (!m_shared->error)
        m_shared->error = hr;
    m_shared->changed.notify_all();
}

void SourceFilter::exposeStreams()
{
    std::vector<Shared::FoundPad> found;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->settled = true;
        // Moved out so that the GStreamer calls below run without the mutex, which the pad-added
        // handler also takes.
        found.swap(m_shared->found);
    }
    int counts[3] = {0, 0, 0};
    for (Shared::FoundPad& f : found) {
        Output out;
        out.decoded = f.pad;
        out.blockProbe = f.blockProbe;
        // A pad has current caps once a caps event has passed; before that, the caps it could
        // produce are asked for.
        gst::CapsPtr caps(gst_pad_get_current_caps(f.pad.get()), gst::Ref::Adopt);
        if (!caps)
            caps = gst::CapsPtr(gst_pad_query_caps(f.pad.get(), nullptr), gst::Ref::Adopt);
        out.kind = streamKind(caps.get());
        if (m_mode == Mode::AudioOnly && out.kind != StreamKind::Audio) {
            // out is discarded here but the probe stays on the pad; with no audio at all m_outputs
            // stays empty, which load() checks.
            addDropProbe(out);
            continue;
        }
        if (out.kind == StreamKind::Text) {
            out.subtitles = std::make_shared<SubtitleTrack>();
            gst::addProbe(f.pad.get(),
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          recordSubtitles, out.subtitles);
        } else {
            out.details = std::make_shared<StreamDetails>();
            gst::addProbe(f.pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, recordDetails, out.details);
        }
        // Text streams are named as the other streams that are neither video nor audio.
        const int slot = out.kind == StreamKind::Text ? int(StreamKind::Other) : int(out.kind);
        // The slot indexes both counts and kindNames, so Video, Audio and Other have to keep the
        // values 0, 1 and 2. Two videos, a text and another stream become Video, Video 2, Stream 1
        // and Stream 2.
        const int n = counts[slot]++;
        static const char* const kindNames[] = {"Video", "Audio", "Stream"};
        out.name = QString::fromLatin1(kindNames[slot]);
        if (n > 0 || slot == int(StreamKind::Other))
            out.name += QStringLiteral(" %1").arg(n + 1);
        const QByteArray padName = "src_" + QByteArray::number(int(m_outputs.size()));
        out.ghost = gst::PadPtr(gst_ghost_pad_new(padName.constData(), f.pad.get()), gst::Ref::Sink);
        // The element may already be past READY, where a new pad has to be activated before it is
        // added.
        gst_pad_set_active(out.ghost.get(), TRUE);
        gst_element_add_pad(element(), out.ghost.get());
        m_outputs.push_back(std::move(out));
    }
}

void SourceFilter::reset()
{
    // Has to come before the clearing below: a pad-added call after it would put a pad of the old
    // source into the list for the new one.
    stopElement();
    for (Output& out : m_outputs)
        gst_element_remove_pad(element(), out.ghost.get());
    m_outputs.clear();
    std::lock_guard lock(m_shared->mutex);
    m_shared->found.clear();
    m_shared->noMorePads = false;
    m_shared->settled = false;
    m_shared->error.reset();
}

SourceFilter::Output* SourceFilter::outputFor(GstPad* ghost)
{
    for (Output& out : m_outputs)
        if (out.ghost.get() == ghost)
            return &out;
    return nullptr;
}

void SourceFilter::addDropProbe(Output& out)
{
    // The drop goes on before the block comes off; the other way round, data could reach the
    // unlinked ghost pad in between. The stored ids make a second call do nothing.
    if (!out.dropProbe)
        out.dropProbe = addDrop(out.decoded.get());
    if (out.blockProbe)
        gst_pad_remove_probe(out.decoded.get(), std::exchange(out.blockProbe, 0));
}

void SourceFilter::drain(GstPad* ghost)
{
    if (Output* out = outputFor(ghost))
        addDropProbe(*out);
}

std::vector<GstPad*> SourceFilter::pinPads() const
{
    std::vector<GstPad*> pads;
    for (const Output& out : m_outputs)
        pads.push_back(out.ghost.get());
    return pads;
}

QString SourceFilter::pinName(GstPad* pad) const
{
    for (const Output& out : m_outputs)
        if (out.ghost.get() == pad)
            return out.name;
    return {};
}

void SourceFilter::onLinked(GstPad* pad, GstPad* peer)
{
    FilterImpl<Filter>::onLinked(pad, peer);
    Output* out = outputFor(pad);
    if (!out)
        return;
    // The peer is in place, so both probes can go; a pad that was being drained starts to flow
    // again as well.
    if (out->blockProbe)
        gst_pad_remove_probe(out->decoded.get(), std::exchange(out->blockProbe, 0));
    if (out->dropProbe)
        gst_pad_remove_probe(out->decoded.get(), std::exchange(out->dropProbe, 0));
}

void SourceFilter::onUnlinking(GstPad* pad)
{
    if (Output* out = outputFor(pad))
        addDropProbe(*out);
}

bool SourceFilter::isHolding(GstPad* pad) const
{
    for (const Output& out : m_outputs)
        if (out.ghost.get() == pad)
            return out.blockProbe != 0;
    return false;
}

void SourceFilter::prepareToStream()
{
    // A pad with no peer and still blocked would keep its streaming thread waiting, so it is
    // drained; linked pads have lost their block in onLinked().
    for (Output& out : m_outputs)
        if (out.blockProbe && !gst_pad_is_linked(out.ghost.get()))
            addDropProbe(out);
}

// Nothing here is specific to ASF: the reader takes what uridecodebin can open and offers its
// audio. Null when uridecodebin is missing.
std::shared_ptr<Filter> createAsfReader()
{
    return SourceFilter::create(SourceFilter::Mode::AudioOnly);
}

} // namespace media
