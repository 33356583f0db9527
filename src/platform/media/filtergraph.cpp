#include "platform/media/filtergraph_p.h"

#include "platform/media/decoders_p.h"
#include "platform/media/decodeskip_p.h"

#include "platform/media/audiorenderer_p.h"
#include "platform/media/mediamath.h"
#include "platform/media/subtitles_p.h"

#include <QTimer>

#include <algorithm>

namespace media {

std::shared_ptr<FilterGraph> FilterGraph::create()
{
    return std::make_shared<FilterGraph>();
}

FilterGraph::FilterGraph()
{
    // GStreamer must be initialised before FilterGraphImpl creates its pipeline, which is why d is
    // made in the body.
    gst::ensureInit();
    d = std::make_unique<FilterGraphImpl>(*this);
}

// Defined here, where FilterGraphImpl is a complete type, as unique_ptr needs for deleting it.
FilterGraph::~FilterGraph() = default;

HResult FilterGraph::addFilter(const std::shared_ptr<Filter>& filter, const QString& name)
{
    return d->addFilter(filter, name);
}

void FilterGraph::clear()
{
    d->stop();
    // Both ends of every connection first, so that no filter leaves with a peer still linked.
    for (const auto& filter : d->enumFilters())
        for (const auto& pin : filter->enumPins()) {
            if (const std::shared_ptr<Pin> peer = pin->connectedTo())
                peer->disconnect();
            pin->disconnect();
        }
    // Removing a filter changes the set, so ask again from the start after every removal.
    for (auto filters = d->enumFilters(); !filters.empty(); filters = d->enumFilters())
        if (failed(d->removeFilter(filters.front())))
            break;
    d->forgetCoverArt();
    d->forgetChapters();
}

HResult FilterGraph::removeFilter(const std::shared_ptr<Filter>& filter)
{
    return d->removeFilter(filter);
}

std::vector<std::shared_ptr<Filter>> FilterGraph::enumFilters() const
{
    return d->enumFilters();
}

std::shared_ptr<Filter> FilterGraph::findFilterByName(const QString& name) const
{
    return d->findFilterByName(name);
}

HResult FilterGraph::renderFile(const QString& path)
{
    return d->renderFile(path);
}

HResult FilterGraph::connect(const std::shared_ptr<Pin>& output, const std::shared_ptr<Pin>& input)
{
    return d->connect(output, input);
}

HResult FilterGraph::run()
{
    return d->run();
}

HResult FilterGraph::pause()
{
    return d->pause();
}

HResult FilterGraph::stop()
{
    return d->stop();
}

HResult FilterGraph::stopWhenReady()
{
    return d->stopWhenReady();
}

FilterState FilterGraph::state() const
{
    return d->state();
}

void FilterGraph::setNotifyWindow(QObject* target, int eventType)
{
    d->setNotifyWindow(target, eventType);
}

std::optional<GraphEvent> FilterGraph::getEvent(int timeoutMs)
{
    return d->getEvent(timeoutMs);
}

std::optional<QByteArray> FilterGraph::takeCoverArt()
{
    return d->takeCoverArt();
}

std::optional<std::vector<Chapter>> FilterGraph::takeChapters()
{
    return d->takeChapters();
}

double FilterGraph::duration() const
{
    return d->duration();
}

double FilterGraph::currentPosition()
{
    return d->currentPosition();
}

HResult FilterGraph::seek(double seconds)
{
    return d->seek(seconds);
}

double FilterGraph::rate() const
{
    return d->rate();
}

HResult FilterGraph::setRate(double rate)
{
    return d->setRate(rate);
}

double FilterGraph::frameRate() const
{
    return d->frameRate();
}

std::optional<qint64> FilterGraph::shownFrameNumber() const
{
    return d->shownFrameNumber();
}

double FilterGraph::firstFrameTime() const
{
    return d->firstFrameTime();
}

std::optional<double> FilterGraph::shownFrameTime() const
{
    return d->shownFrameTime();
}

void FilterGraph::setLoop(const LoopRange& range, bool jumpIfPast)
{
    d->setLoop(range, jumpIfPast);
}

int FilterGraph::loopWraps() const
{
    return d->loopWraps();
}

long FilterGraph::volume() const
{
    return d->volume();
}

HResult FilterGraph::setVolume(long volume)
{
    return d->setVolume(volume);
}

int FilterGraph::audioDelay() const
{
    return d->audioDelay();
}

HResult FilterGraph::setAudioDelay(int milliseconds)
{
    return d->setAudioDelay(milliseconds);
}

int FilterGraph::subtitleDelay() const
{
    return d->subtitleDelay();
}

HResult FilterGraph::setSubtitleDelay(int milliseconds)
{
    return d->setSubtitleDelay(milliseconds);
}

quint64 FilterGraph::framesDroppedLate() const
{
    return d->framesDroppedLate();
}

QSize FilterGraph::videoSize() const
{
    return d->videoSize();
}

HResult FilterGraph::getCurrentImage(long* size, unsigned char* buffer)
{
    return d->getCurrentImage(size, buffer);
}

std::vector<TrackInfo> FilterGraph::tracks() const
{
    return d->tracks();
}

HResult FilterGraph::selectTrack(TrackKind kind, int index)
{
    return d->selectTrack(kind, index);
}

HResult FilterGraph::addSubtitleFile(const QString& path)
{
    return d->addSubtitleFile(path);
}

FilterGraphImpl::FilterGraphImpl(FilterGraph& owner)
    : m_owner(owner), m_pipeline(gst_pipeline_new(nullptr), gst::Ref::Sink)
{
    m_bus = std::make_unique<GraphBus>(m_pipeline.get(), [this](GraphBus::Request r) { onBusRequest(r); });
    m_loop->pipeline = m_pipeline.get();
    m_bus->setSegmentDoneHandler([loop = m_loop](guint32 seqnum) { loop->segmentDone(seqnum); });
    skipUnreferencedFramesBeforeSegments(m_pipeline.get());
    setUpDecoders(m_pipeline.get(), DecoderPace::KeepPace);
}

FilterGraphImpl::~FilterGraphImpl()
{
    m_runHold.reset();
    // Stops every streaming thread before anything they use goes away.
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    while (!m_filters.empty())
        removeAt(m_filters.size() - 1);
    m_bus.reset();
}

FilterBase* FilterGraphImpl::baseOf(GstElement* element) const
{
    for (const auto& filter : m_filters)
        if (FilterBase* base = filterBase(filter); base && base->element() == element)
            return base;
    return nullptr;
}

HResult FilterGraphImpl::addFilter(const std::shared_ptr<Filter>& filter, const QString& name)
{
    if (!filter)
        return E_POINTER;
    FilterBase* base = filterBase(filter);
    // A filter that is already in a graph, this one included, is refused.
    if (!base || base->graphImpl())
        return E_INVALIDARG;
    // Names are unique in a graph; a taken one gets a number, as on Windows.
    QString unique = name;
    // With "Video" taken the next filter becomes "Video 0001", and the one after that "Video
    // 0002".
    for (int n = 1; findFilterByName(unique); ++n)
        unique = QStringLiteral("%1 %2").arg(name).arg(n, 4, 10, QLatin1Char('0'));
    // Renderers stay out of the pipeline here; link adds them.
    if (!base->inPipelineOnlyWhileLinked()) {
        // Held at NULL until it has something to play (see openSource).
        gst_element_set_locked_state(base->element(), TRUE);
        gst_bin_add(GST_BIN(m_pipeline.get()), base->element());
    }
    base->attach(this, unique);
    m_filters.push_back(filter);
    return S_OK;
}

HResult FilterGraphImpl::removeFilter(const std::shared_ptr<Filter>& filter)
{
    const auto it = std::find(m_filters.begin(), m_filters.end(), filter);
    if (!filter || it == m_filters.end())
        return VFW_E_NOT_FOUND;
    removeAt(size_t(it - m_filters.begin()));
    return S_OK;
}

void FilterGraphImpl::removeAt(size_t index)
{
    // A copy, not a reference into the vector: it keeps the filter alive until the erase below is
    // done.
    const std::shared_ptr<Filter> filter = m_filters[index];
    FilterBase* base = filterBase(filter);
    // Connections go with the filter, both ends.
    for (GstPad* pad : base->pinPads()) {
        // gst_pad_get_peer returns a new reference, which Adopt takes over without adding another.
        if (gst::PadPtr peer(gst_pad_get_peer(pad), gst::Ref::Adopt); peer) {
            if (GST_PAD_IS_SRC(pad))
                unlink(pad, peer.get());
            else
                unlink(peer.get(), pad);
        }
    }
    // Other filters may still report a pin of this one after a one-sided disconnect. That pin
    // would keep the removed filter alive and their own pins occupied.
    for (const auto& other : m_filters) {
        FilterBase* o = filterBase(other);
        for (GstPad* pad : o->pinPads())
            if (auto peer = o->danglingPeer(pad); peer && peer->filter() == filter)
                o->setDanglingPeer(pad, nullptr);
    }
    // For a source this is the step that takes its bin out; a renderer has normally left in
    // unlink, and the call then returns early.
    leavePipeline(*base);
    base->detach();
    // Erased last, because unlink finds its filters through baseOf, which searches this list.
    m_filters.erase(m_filters.begin() + std::ptrdiff_t(index));
}

void FilterGraphImpl::leavePipeline(FilterBase& filter)
{
    GstElement* element = filter.element();
    if (GST_OBJECT_PARENT(element) != GST_OBJECT_CAST(m_pipeline.get()))
        return;
    // Locked so that a state change of the pipeline can't start the element again between NULL and
    // its removal. The lock is lifted afterwards, or a renderer linked again would not follow the
    // pipeline's state.
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_pipeline.get()), element);
    gst_element_set_locked_state(element, FALSE);
}

std::vector<std::shared_ptr<Filter>> FilterGraphImpl::enumFilters() const
{
    return {m_filters.rbegin(), m_filters.rend()};
}

std::shared_ptr<Filter> FilterGraphImpl::findFilterByName(const QString& name) const
{
    for (const auto& filter : m_filters)
        if (filter->name() == name)
            return filter;
    return nullptr;
}

HResult FilterGraphImpl::connect(const std::shared_ptr<Pin>& output, const std::shared_ptr<Pin>& input)
{
    auto* out = dynamic_cast<PinImpl*>(output.get());
    auto* in = dynamic_cast<PinImpl*>(input.get());
    if (!out || !in)
        return E_POINTER;
    // This also catches pins of a removed filter, whose graph is null.
    if (out->owner().graphImpl() != this || in->owner().graphImpl() != this)
        return VFW_E_NOT_FOUND;
    if (out->direction() != PinDirection::Output || in->direction() != PinDirection::Input)
        return E_INVALIDARG;
    // An end that still remembers a broken connection counts as connected. After disconnecting
    // only the output, its old input is refused here until it is disconnected too.
    if (gst_pad_is_linked(out->pad()) || gst_pad_is_linked(in->pad()) ||
        out->owner().danglingPeer(out->pad()) || in->owner().danglingPeer(in->pad()))
        return VFW_E_ALREADY_CONNECTED;
    return link(*out, *in);
}

HResult FilterGraphImpl::link(PinImpl& output, PinImpl& input)
{
    FilterBase& upstream = output.owner();
    FilterBase& downstream = input.owner();
    GstElement* element = downstream.element();
    const bool held = upstream.isHolding(output.pad());
    if (downstream.inPipelineOnlyWhileLinked() && !GST_OBJECT_PARENT(element))
        gst_bin_add(GST_BIN(m_pipeline.get()), element);
    if (gst_pad_link(output.pad(), input.pad()) != GST_PAD_LINK_OK) {
        if (downstream.inPipelineOnlyWhileLinked())
            leavePipeline(downstream);
        return VFW_E_CANNOT_CONNECT;
    }
    downstream.onLinked(input.pad(), output.pad());
    // The renderer reaches the pipeline's state before the source lets data through:
    // data pushed into an element that is not yet paused would stop the stream.
    if (downstream.inPipelineOnlyWhileLinked())
        gst_element_sync_state_with_parent(element);
    upstream.onLinked(output.pad(), input.pad());
    applyVolume();
    applyAudioDelay();
    // A stream that flowed before (and stopped when its old renderer left) starts again from
    // where the graph is. That holds while the pipeline is still on its way to paused, too: a
    // renderer taken out before its first frame can leave the stream stopped (its last push
    // came back flushing), and the pipeline would then never get there.
    if (!held && GST_STATE_TARGET(m_pipeline.get()) >= GST_STATE_PAUSED) {
        seekPipeline(currentPosition(), m_rate);
    }
    return S_OK;
}

void FilterGraphImpl::unlink(GstPad* output, GstPad* input)
{
    gst::ElementPtr upElement(gst_pad_get_parent_element(output), gst::Ref::Adopt);
    gst::ElementPtr downElement(gst_pad_get_parent_element(input), gst::Ref::Adopt);
    FilterBase* upstream = baseOf(upElement.get());
    FilterBase* downstream = baseOf(downElement.get());
    // The upstream filter is told twice: once while the pads are still linked, and again when they
    // no longer are.
    if (upstream)
        upstream->onUnlinking(output);
    gst_pad_unlink(output, input);
    if (upstream)
        upstream->onUnlinked(output);
    if (downstream) {
        downstream->onUnlinked(input);
        // A renderer with several inputs stays until the last of them is unlinked.
        if (downstream->inPipelineOnlyWhileLinked() && !downstream->hasLinkedPad())
            leavePipeline(*downstream);
    }
}

std::shared_ptr<Pin> FilterGraphImpl::peerPin(GstPad* pad) const
{
    gst::PadPtr peer(gst_pad_get_peer(pad), gst::Ref::Adopt);
    if (!peer)
        return nullptr;
    gst::ElementPtr parent(gst_pad_get_parent_element(peer.get()), gst::Ref::Adopt);
    FilterBase* base = baseOf(parent.get());
    // pinFor returns the pin object a caller already holds, so pins can be compared by pointer. A
    // peer outside this graph's filters gives nullptr.
    return base ? base->pinFor(peer.get()) : nullptr;
}

HResult FilterGraphImpl::disconnectPin(PinImpl& pin)
{
    FilterBase& owner = pin.owner();
    // With output A linked to input B, disconnecting A unlinks the pads and B goes on reporting A.
    // Disconnecting B then only clears that memory and returns S_OK; a further call on either
    // finds nothing and returns S_FALSE.
    if (owner.danglingPeer(pin.pad())) {
        owner.setDanglingPeer(pin.pad(), nullptr);
        return S_OK;
    }
    gst::PadPtr peer(gst_pad_get_peer(pin.pad()), gst::Ref::Adopt);
    if (!peer)
        return S_FALSE;
    gst::ElementPtr parent(gst_pad_get_parent_element(peer.get()), gst::Ref::Adopt);
    FilterBase* other = baseOf(parent.get());
    if (pin.direction() == PinDirection::Output)
        unlink(pin.pad(), peer.get());
    else
        unlink(peer.get(), pin.pad());
    // The other end reports the connection until it is disconnected too.
    if (other)
        other->setDanglingPeer(peer.get(), owner.pinFor(pin.pad()));
    return S_OK;
}

void FilterGraphImpl::applyVolume()
{
    // Sets every audio renderer in the graph, linked or not, so repeated calls do no harm.
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()))
            audio->setGain(linearGain(m_volume));
}

// The sound moves against the picture, so without one there is nothing to move it against
// (and a sound file's own clock is the sound). The picture and the position never move: the
// video sink keeps its time, and the position is the picture's.
void FilterGraphImpl::applyAudioDelay()
{
    const gint64 delay = firstVideoRenderer(true) ? gint64(m_audioDelayMs) * GST_MSECOND : 0;
    for (const auto& filter : m_filters)
        if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()))
            audio->setDelay(delay);
}

HResult FilterGraphImpl::setAudioDelay(int milliseconds)
{
    if (milliseconds == m_audioDelayMs)
        return S_OK;
    m_audioDelayMs = milliseconds;
    applyAudioDelay();
    if (pipelineRuns()) {
        // The sound already in the outputs plays as placed; what follows goes to its new place
        // at once, with silence between (later) or a part left out (earlier).
        for (const auto& filter : m_filters)
            if (auto* audio = dynamic_cast<AudioRenderer*>(filter.get()); audio && audio->hasLinkedPad())
                audio->resyncOutput();
    } else if (m_soundQueued && hasLinkedAudio()) {
        // Paused after running: the sound the outputs hold was placed by the old delay. Running
        // again cues both afresh from the frame on show, as after a step.
        currentPosition();
        m_audioBehind = true;
    }
    return S_OK;
}

HResult FilterGraphImpl::setSubtitleDelay(int milliseconds)
{
    m_subtitleDelayMs = milliseconds;
    if (m_subtitles)
        m_subtitles->setDelay(gint64(milliseconds) * GST_MSECOND);
    return S_OK;
}

} // namespace media
