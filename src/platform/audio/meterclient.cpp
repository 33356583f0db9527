#include "meterclient_p.h"

#include <pulse/timeval.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

// Peaks per second the server sends. The player reads every 50 ms, so two or three periods fall
// into each read: no read comes back empty while sound plays, and the thread wakes rarely.
constexpr uint32_t peakRate = 50;
// Time between attempts to bind again after the server or the sink went away, and how long one
// attempt may take before it is abandoned (a server that accepts but never answers).
constexpr pa_usec_t retryDelay = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t attemptTimeout = 5 * PA_USEC_PER_SEC;

} // namespace

MeterClient::~MeterClient()
{
    // The thread goes first, so that the members below are freed with no callback running.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop.get());
}

bool MeterClient::start(std::chrono::milliseconds timeout)
{
    m_loop.reset(pa_threaded_mainloop_new());
    if (!m_loop)
        return false;
    pa_threaded_mainloop_set_name(m_loop.get(), "kinovue-meter");
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop.get());
    // Made disabled (no time); armed when a bound stream is lost.
    m_retry = pulse::TimeEventPtr(api->time_new(api, nullptr, &retryCallback, this), {api});
    if (pa_threaded_mainloop_start(m_loop.get()) < 0)
        return false;
    {
        pulse::MainloopLocker lock(m_loop.get());
        if (!connect())
            return false;
    }
    std::unique_lock lock(m_mutex);
    m_stateChanged.wait_for(lock, timeout, [this] { return m_state != State::Connecting; });
    return m_state == State::Bound;
}

int MeterClient::channelCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_peaks.size());
}

std::vector<float> MeterClient::takePeaks()
{
    std::lock_guard lock(m_mutex);
    std::vector<float> peaks = m_peaks;
    std::fill(m_peaks.begin(), m_peaks.end(), 0.0f);
    return peaks;
}

// libpulse thread, or the owner's thread holding the loop's lock before anything is bound.
bool MeterClient::connect()
{
    pulse::ContextPtr context(pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), "Kinovue"));
    if (!context)
        return false;
    pa_context_set_state_callback(context.get(), &contextStateCallback, this);
    // Never start a server of our own: no server means an empty meter.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    m_context = std::move(context);
    return true;
}

// libpulse thread.
void MeterClient::contextStateCallback(pa_context* c, void* self)
{
    auto* client = static_cast<MeterClient*>(self);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        if (!pulse::OperationPtr(pa_context_get_server_info(c, &serverInfoCallback, self)))
            client->fail();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        client->fail();
        break;
    default:
        break;
    }
}

// libpulse thread. The sink that is the default now; the stream stays on it.
void MeterClient::serverInfoCallback(pa_context* c, const pa_server_info* info, void* self)
{
    auto* client = static_cast<MeterClient*>(self);
    if (!info || !info->default_sink_name ||
        !pulse::OperationPtr(
            pa_context_get_sink_info_by_name(c, info->default_sink_name, &sinkInfoCallback, self)))
        client->fail();
}

// libpulse thread. Called once with the sink, then once more with eol set.
void MeterClient::sinkInfoCallback(pa_context*, const pa_sink_info* info, int eol, void* self)
{
    auto* client = static_cast<MeterClient*>(self);
    if (eol < 0)
        client->fail();
    else if (info)
        client->bindStream(*info);
}

// libpulse thread. Records the monitor in the sink's own channel map, so that no channel is
// mixed into another, and lets the server reduce each period to its per-channel peaks.
void MeterClient::bindStream(const pa_sink_info& sink)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, peakRate, sink.channel_map.channels};
    pulse::StreamPtr stream(pa_stream_new(m_context.get(), "Peak meter", &spec, &sink.channel_map));
    if (!stream) {
        fail();
        return;
    }
    pa_stream_set_state_callback(stream.get(), &streamStateCallback, this);
    pa_stream_set_read_callback(stream.get(), &streamReadCallback, this);
    // One frame per fragment: each peak is sent as soon as its period ends.
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(pa_frame_size(&spec));
    // DONT_MOVE keeps the meter on this sink; DONT_INHIBIT_AUTO_SUSPEND lets an idle device sleep
    // (the meter then reads silence).
    const auto flags = pa_stream_flags_t(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                         PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(stream.get(), sink.monitor_source_name, &attr, flags) < 0) {
        fail();
        return;
    }
    m_channels = spec.channels;
    m_stream = std::move(stream);
}

// libpulse thread.
void MeterClient::streamStateCallback(pa_stream* s, void* self)
{
    auto* client = static_cast<MeterClient*>(self);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        client->bound();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        client->fail();
        break;
    default:
        break;
    }
}

// libpulse thread.
void MeterClient::streamReadCallback(pa_stream* s, size_t, void* self)
{
    auto* client = static_cast<MeterClient*>(self);
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data) // else a hole in the record buffer: nothing to measure
            client->record(data, bytes);
        pa_stream_drop(s);
    }
}

// libpulse thread. Folds a run of peak frames into the maxima since the last read.
void MeterClient::record(const void* data, size_t bytes)
{
    std::array<float, PA_CHANNELS_MAX> maxima{};
    const auto* p = static_cast<const char*>(data);
    const size_t samples = bytes / sizeof(float);
    for (size_t i = 0; i < samples; ++i) {
        float v;
        std::memcpy(&v, p + i * sizeof(float), sizeof v);
        float& m = maxima[i % size_t(m_channels)];
        m = std::max(m, std::fabs(v));
    }
    std::lock_guard lock(m_mutex);
    for (size_t c = 0; c < m_peaks.size() && c < maxima.size(); ++c)
        m_peaks[c] = std::max(m_peaks[c], std::min(maxima[c], 1.0f));
}

// libpulse thread.
void MeterClient::bound()
{
    m_everBound = true;
    m_streaming = true;
    armRetry(0);
    std::lock_guard lock(m_mutex);
    m_peaks.assign(size_t(m_channels), 0.0f);
    m_state = State::Bound;
    m_stateChanged.notify_all();
}

// libpulse thread (or the owner's, inside connect()). The meter reads silence from now on;
// a meter that once ran tries again later, so the sound server may come back.
void MeterClient::fail()
{
    {
        std::lock_guard lock(m_mutex);
        std::fill(m_peaks.begin(), m_peaks.end(), 0.0f);
        if (m_state == State::Connecting)
            m_state = State::Failed;
        m_stateChanged.notify_all();
    }
    m_streaming = false;
    if (m_everBound)
        armRetry(retryDelay);
}

// libpulse thread. Schedules the next attempt to bind; 0 cancels it.
void MeterClient::armRetry(pa_usec_t delay)
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop.get());
    if (delay == 0) {
        api->time_restart(m_retry.get(), nullptr);
        return;
    }
    timeval when;
    pa_timeval_add(pa_gettimeofday(&when), delay);
    api->time_restart(m_retry.get(), &when);
}

// libpulse thread. The old context is dropped here, outside its own callbacks.
void MeterClient::retryCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* client = static_cast<MeterClient*>(self);
    if (client->m_streaming)
        return;
    client->m_stream.reset();
    client->m_context.reset();
    // Armed first, so that a failure below (which asks for the shorter delay) wins.
    client->armRetry(attemptTimeout);
    if (!client->connect())
        client->fail();
}

} // namespace audio
