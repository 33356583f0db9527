#pragma once

#include "pulse_p.h"

#include <pulse/introspect.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace audio {

// The libpulse side of the output meter: a record stream on the default sink's monitor that
// asks the server for peaks (PA_STREAM_PEAK_DETECT at a low rate, so the server sends one
// per-channel maximum per period and we only fold them in).
//
// Threads: the public functions run on the owner's (UI) thread. Everything else runs on the
// libpulse thread, with the loop's lock held; that thread only records peaks under m_mutex.
// Once bound, a lost server or sink is retried every few seconds from the libpulse thread; an
// attempt that hangs is abandoned and made again.
class MeterClient
{
public:
    MeterClient() = default;
    MeterClient(const MeterClient&) = delete;
    MeterClient& operator=(const MeterClient&) = delete;
    ~MeterClient();

    // Starts the loop and waits up to `timeout` for the stream to run. False when no server or
    // no sink answered in time; the object is then only fit to be destroyed.
    bool start(std::chrono::milliseconds timeout);

    int channelCount() const;
    // The per-channel maxima since the previous call, then cleared.
    std::vector<float> takePeaks();

private:
    enum class State
    {
        Connecting,
        Bound,
        Failed
    };

    bool connect();
    void bindStream(const pa_sink_info& sink);
    void bound();
    void fail();
    void armRetry(pa_usec_t delay);
    void record(const void* data, size_t bytes);

    static void contextStateCallback(pa_context* c, void* self);
    static void serverInfoCallback(pa_context* c, const pa_server_info* info, void* self);
    static void sinkInfoCallback(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void streamStateCallback(pa_stream* s, void* self);
    static void streamReadCallback(pa_stream* s, size_t bytes, void* self);
    static void retryCallback(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);

    // Shared between the threads.
    mutable std::mutex m_mutex;
    std::condition_variable m_stateChanged;
    State m_state = State::Connecting;
    std::vector<float> m_peaks; // one per channel of the bound sink

    // The libpulse thread's own (touched elsewhere only before it starts or after it stops).
    // Declared in teardown order: the stream goes first, the loop last.
    pulse::MainloopPtr m_loop;
    pulse::TimeEventPtr m_retry;
    pulse::ContextPtr m_context;
    pulse::StreamPtr m_stream;
    int m_channels = 0;
    bool m_everBound = false;
    bool m_streaming = false;
};

} // namespace audio
