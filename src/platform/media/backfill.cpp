#include "platform/media/backfill_p.h"

#include "platform/media/decoders_p.h"
#include "platform/media/dib_p.h"
#include "platform/media/framesource_p.h"
#include "platform/media/videorenderer_p.h"

#include <gst/app/gstappsink.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cmath>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

// How much of the picture before the frame on screen is worth having decoded.
constexpr gint64 Lookback = GST_SECOND;
// A wish this close to the work in hand lets the work go on (the user steps through what it
// fills); anything farther drops it.
constexpr gint64 NearWork = 2 * GST_SECOND;
// Frame ends and the next frame's start may differ by the nanoseconds timestamps were rounded to.
constexpr gint64 Gap = 1000;
// At most this many groups of pictures back per wish.
constexpr int MaxRounds = 4;
// Bounds on waiting for the frame on screen, for this pipeline to start and for each next
// decoded frame: one that makes no progress for that long is given up on. At idle priority the
// work gets the processor only when nothing else wants it, so on a busy machine its steps come
// slowly but do come; a new wish ends any wait at once.
constexpr auto ShownTimeout = std::chrono::seconds(10);
constexpr auto StartTimeout = std::chrono::seconds(30);
constexpr auto FrameTimeout = std::chrono::seconds(30);

// The calling thread runs only when nothing else wants the processor (or, `idle` false, at
// the normal policy again); threads it starts inherit it.
void runWhenIdle(bool idle = true)
{
    sched_param param{};
    pthread_setschedparam(pthread_self(), idle ? SCHED_IDLE : SCHED_OTHER, &param);
}

// Streaming threads: idle priority while they run this pipeline's loops. They come from
// GStreamer's shared pool, so each is given back at the normal policy as it leaves (else the
// picture's own pipeline could get it next, idle). Other messages are dropped (nothing reads
// them; a dropped message is the handler's to release) except errors, which the worker polls.
GstBusSyncReply idleThreads(GstBus*, GstMessage* message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        return GST_BUS_PASS;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_STATUS) {
        GstStreamStatusType type;
        GstElement* owner = nullptr;
        gst_message_parse_stream_status(message, &type, &owner);
        if (type == GST_STREAM_STATUS_TYPE_ENTER)
            runWhenIdle();
        else if (type == GST_STREAM_STATUS_TYPE_LEAVE)
            runWhenIdle(false);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

Backfill::Backfill(FrameCache& cache, Hooks hooks)
    : m_cache(cache), m_hooks(std::move(hooks)), m_thread([this] { loop(); })
{}

Backfill::~Backfill()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Backfill::setUri(const QByteArray& uri)
{
    {
        std::lock_guard lock(m_mutex);
        if (uri == m_uri)
            return;
        m_uri = uri;
        m_position = -1;
        ++m_requests;
        ++m_generation;
    }
    m_wake.notify_all();
}

void Backfill::want(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const gint64 t = std::llround(std::max(0.0, seconds) * GST_SECOND);
    {
        std::lock_guard lock(m_mutex);
        m_position = t;
        ++m_requests;
        if (m_workEnd < 0 || t < m_workEnd - NearWork || t > m_workEnd + NearWork)
            ++m_generation;
    }
    m_wake.notify_all();
}

void Backfill::wantNextCue()
{
    {
        std::lock_guard lock(m_mutex);
        m_position = NextCue;
        m_cueMark = m_hooks.cueCount();
        ++m_requests;
        ++m_generation;
    }
    m_wake.notify_all();
}

void Backfill::suspend()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_position < 0 && m_workEnd < 0)
            return;
        m_position = -1;
        ++m_requests;
        ++m_generation;
    }
    m_wake.notify_all();
}

int Backfill::framesDecoded() const
{
    std::lock_guard lock(m_mutex);
    return m_decoded;
}

bool Backfill::busy() const
{
    std::lock_guard lock(m_mutex);
    return m_working || m_requests != m_handled;
}

bool Backfill::stale(quint64 generation) const
{
    std::lock_guard lock(m_mutex);
    return m_quit || m_generation != generation;
}

// The worker thread from here on.
void Backfill::loop()
{
    runWhenIdle();
    for (;;) {
        gint64 position = -1;
        int cueMark = 0;
        quint64 generation = 0;
        QByteArray uri;
        {
            std::unique_lock lock(m_mutex);
            m_working = false;
            m_wake.wait(lock, [&] { return m_quit || m_requests != m_handled; });
            if (m_quit)
                break;
            m_handled = m_requests;
            m_working = true;
            position = m_position;
            cueMark = m_cueMark;
            generation = m_generation;
            uri = m_uri;
        }
        if ((position < 0 && position != NextCue) || uri.isEmpty()) {
            dropPipeline(); // running, or nothing to decode: its memory goes
            continue;
        }
        if (!ensurePipeline(uri, generation))
            continue;
        if (const std::optional<FrameSpan> shown = waitForShown(position, cueMark, generation))
            fillBehind(*shown, generation);
        std::lock_guard lock(m_mutex);
        m_workEnd = -1;
    }
    dropPipeline();
}

std::optional<FrameSpan> Backfill::waitForShown(gint64 position, int cueMark, quint64 generation)
{
    const auto deadline = Clock::now() + ShownTimeout;
    for (;;) {
        const std::optional<FrameSpan> shown = m_hooks.shownFrame();
        const bool there = position == NextCue
                               ? m_hooks.cueCount() != cueMark
                               : shown && shown->start <= position + Gap && position < shown->end;
        if (shown && there)
            return shown;
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(10),
                            [&] { return m_quit || m_generation != generation; }) ||
            Clock::now() > deadline)
            return std::nullopt;
    }
}

void Backfill::fillBehind(const FrameSpan& shown, quint64 generation)
{
    // Half of what the cache holds at this size at most: the other half keeps the frames
    // around the one on screen that steps forward come back to.
    const gint64 frame = shown.end - shown.start;
    const gint64 lookback = std::min(Lookback, frame * (FrameCache::capacity(m_hooks.shownBytes()) / 2));
    gint64 runStart = m_cache.runStart(shown.start);
    for (int round = 0; round < MaxRounds && runStart > 0; ++round) {
        if (shown.start - runStart >= lookback || stale(generation))
            return;
        {
            std::lock_guard lock(m_mutex);
            m_workEnd = runStart;
        }
        if (!decodeBefore(runStart, generation))
            return;
        const gint64 next = m_cache.runStart(shown.start);
        if (next >= runStart)
            return; // the cache keeps no more of them
        runStart = next;
    }
}

bool Backfill::decodeBefore(gint64 end, quint64 generation)
{
    const gst::CapsPtr caps = m_hooks.outputCaps();
    if (!caps)
        return false;
    g_object_set(m_capsfilter.get(), "caps", caps.get(), nullptr);
    gst_util_set_object_arg(G_OBJECT(m_convert.get()), "method", m_hooks.scaleMethod());
    g_object_set(m_flip.get(), "video-direction", m_hooks.orientation(), nullptr);
    // From the keyframe at or before the frame that ends at `end`: every frame decoded there
    // is one the pipeline on screen would decode, at the same time.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
    if (!gst_element_seek(m_pipeline.get(), 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                          std::max<gint64>(0, end - 1), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    const gst::BusPtr bus(gst_element_get_bus(m_pipeline.get()), gst::Ref::Adopt);
    auto deadline = Clock::now() + FrameTimeout;
    bool decoded = false;
    while (!stale(generation) && Clock::now() < deadline) {
        const gst::SamplePtr sample(
            gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink.get()), 20 * GST_MSECOND), gst::Ref::Adopt);
        if (!sample) {
            if (gst_app_sink_is_eos(GST_APP_SINK(m_sink.get())))
                break;
            const gst::Handle<GstMessage, gst::MiniObjectTraits<GstMessage>> error(
                gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR), gst::Ref::Adopt);
            if (error) {
                dropPipeline();
                m_failed = true;
                return false;
            }
            continue;
        }
        deadline = Clock::now() + FrameTimeout;
        const std::optional<FrameSpan> span = frameSpan(sample.get());
        if (!span)
            continue;
        if (span->start + Gap >= end)
            break; // the frames from here on are cached already
        m_cache.add(sample);
        decoded = true;
        std::lock_guard lock(m_mutex);
        ++m_decoded;
    }
    return decoded;
}

bool Backfill::ensurePipeline(const QByteArray& uri, quint64 generation)
{
    if (m_pipelineUri == uri && (m_pipeline || m_failed))
        return bool(m_pipeline);
    dropPipeline();
    m_pipelineUri = uri;
    m_failed = true; // until it runs
    GError* raw = nullptr;
    gst::ElementPtr pipeline(gst_parse_launch("uridecodebin name=src ! videoconvertscale name=convert ! "
                                              "capsfilter name=caps ! videoflip name=flip ! "
                                              "appsink name=sink sync=false "
                                              "max-buffers=2 drop=false enable-last-sample=false",
                                              &raw),
                             gst::Ref::Sink);
    const gst::ErrorPtr error(raw);
    if (!pipeline)
        return false;
    const auto byName = [&](const char* name) {
        return gst::ElementPtr(gst_bin_get_by_name(GST_BIN(pipeline.get()), name), gst::Ref::Adopt);
    };
    const gst::ElementPtr source = byName("src");
    m_convert = byName("convert");
    m_capsfilter = byName("caps");
    m_flip = byName("flip");
    m_sink = byName("sink");
    const gst::CapsPtr caps = m_hooks.outputCaps();
    if (!source || !m_convert || !m_capsfilter || !m_flip || !m_sink || !caps)
        return false;
    // The frames go into the cache beside the renderer's: made as it makes them.
    g_object_set(m_flip.get(), "video-direction", m_hooks.orientation(), nullptr);
    const gst::PadPtr converted(gst_element_get_static_pad(m_flip.get(), "sink"), gst::Ref::Adopt);
    mendFieldsOnPad(converted.get());
    g_object_set(source.get(), "uri", uri.constData(), nullptr);
    decodeVideoOnly(source.get());
    setUpDecoders(pipeline.get(), DecoderPace::EveryFrame);
    configureFrameConverter(m_convert.get());
    g_object_set(m_capsfilter.get(), "caps", caps.get(), nullptr);
    const gst::BusPtr bus(gst_element_get_bus(pipeline.get()), gst::Ref::Adopt);
    gst_bus_set_sync_handler(bus.get(), idleThreads, nullptr, nullptr);
    m_pipeline = std::move(pipeline);
    const GstStateChangeReturn started =
        gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
            ? GST_STATE_CHANGE_FAILURE
            : waitStarted(generation);
    if (started != GST_STATE_CHANGE_SUCCESS) {
        dropPipeline();
        // Not started in time, or no longer wanted, is no fault of the file: the next wish
        // tries again.
        if (started != GST_STATE_CHANGE_FAILURE)
            m_pipelineUri.clear();
        return false;
    }
    m_failed = false;
    return true;
}

GstStateChangeReturn Backfill::waitStarted(quint64 generation)
{
    const auto deadline = Clock::now() + StartTimeout;
    for (;;) {
        const GstStateChangeReturn state =
            gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 50 * GST_MSECOND);
        if (state != GST_STATE_CHANGE_ASYNC || stale(generation) || Clock::now() > deadline)
            return state == GST_STATE_CHANGE_NO_PREROLL ? GST_STATE_CHANGE_SUCCESS : state;
    }
}

void Backfill::dropPipeline()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    m_pipeline.reset();
    m_sink.reset();
    m_capsfilter.reset();
    m_flip.reset();
    m_convert.reset();
}

} // namespace media
