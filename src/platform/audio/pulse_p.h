#pragma once

// Small owner types for libpulse objects, so that the meter never frees by hand. Private to the
// audio layer.

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <memory>

namespace audio::pulse {

// Stops the loop's thread before freeing it; the thread must not be the caller.
struct MainloopDeleter
{
    void operator()(pa_threaded_mainloop* m) const
    {
        pa_threaded_mainloop_stop(m);
        pa_threaded_mainloop_free(m);
    }
};
using MainloopPtr = std::unique_ptr<pa_threaded_mainloop, MainloopDeleter>;

// Callbacks are cleared first so that disconnecting does not report back into a half-destroyed
// owner. Call with the loop's lock held, or after the loop's thread has stopped.
struct ContextDeleter
{
    void operator()(pa_context* c) const
    {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
using ContextPtr = std::unique_ptr<pa_context, ContextDeleter>;

struct StreamDeleter
{
    void operator()(pa_stream* s) const
    {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_read_callback(s, nullptr, nullptr);
        if (pa_stream_get_state(s) != PA_STREAM_UNCONNECTED)
            pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;

struct OperationDeleter
{
    void operator()(pa_operation* o) const { pa_operation_unref(o); }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;

// A timer event of a main loop API; freed through the same API.
struct TimeEventDeleter
{
    const pa_mainloop_api* api = nullptr;
    void operator()(pa_time_event* e) const { api->time_free(e); }
};
using TimeEventPtr = std::unique_ptr<pa_time_event, TimeEventDeleter>;

// Holds the loop's lock for a scope. Not on the loop's own thread (its callbacks hold it already).
class MainloopLocker
{
public:
    explicit MainloopLocker(pa_threaded_mainloop* m) : m_loop(m) { pa_threaded_mainloop_lock(m_loop); }
    MainloopLocker(const MainloopLocker&) = delete;
    MainloopLocker& operator=(const MainloopLocker&) = delete;
    ~MainloopLocker() { pa_threaded_mainloop_unlock(m_loop); }

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace audio::pulse
