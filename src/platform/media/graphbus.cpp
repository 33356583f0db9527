#include "platform/media/graphbus_p.h"

#include "platform/media/coverart_p.h"
#include "platform/media/errors_p.h"
#include "platform/media/toc_p.h"

#include <QCoreApplication>
#include <QEvent>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <map>

namespace media {

namespace {

// Any thread.
QEvent::Type relayEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class RelayEvent : public QEvent
{
public:
    explicit RelayEvent(GraphBus::Request r) : QEvent(relayEventType()), request(r) {}
    const GraphBus::Request request;
};

// Lives on the UI thread; receives the wake-ups of the sync handler.
class Relay : public QObject
{
public:
    explicit Relay(std::function<void(GraphBus::Request)> onRequest) : m_onRequest(std::move(onRequest)) {}

    QPointer<QObject> target;
    int eventType = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != relayEventType())
            return QObject::event(e);
        const auto request = static_cast<RelayEvent*>(e)->request;
        const bool wake = request == GraphBus::Request::Notify || request == GraphBus::Request::CoverArt ||
                          request == GraphBus::Request::Chapters;
        if (!wake)
            m_onRequest(request);
        else if (target)
            QCoreApplication::postEvent(target, new QEvent(QEvent::Type(eventType)));
        return true;
    }

private:
    std::function<void(GraphBus::Request)> m_onRequest;
};

// Any thread.
bool isAudioSink(GstObject* source)
{
    if (!source || !GST_IS_ELEMENT(source))
        return false;
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(source));
    const char* klass =
        factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && std::strstr(klass, "Sink") && std::strstr(klass, "Audio");
}

} // namespace

struct GraphBus::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<GraphEvent> events;
    QObject* relay = nullptr;
    bool errorReported = false;
    bool audioLost = false; // AudioLost asked for and not handled yet
    std::function<void(HResult)> errorSink;
    std::function<void(guint32)> segmentDone;
    std::atomic<int> asyncDone{0};
    GstElement* pipeline = nullptr;
    CoverArtCatch coverArt;
    TocCatch toc;
    // Frames each element dropped for being late, as its newest quality report says (the
    // reports count from the element's start); with `mutex` held.
    std::map<const GstObject*, guint64> lateDrops;

    // Any thread, with `mutex` held.
    void post(Request request)
    {
        if (relay)
            QCoreApplication::postEvent(relay, new RelayEvent(request));
    }

    // Any thread, with `mutex` held.
    void push(long code, qintptr param1)
    {
        const bool wasEmpty = events.empty();
        events.push_back({code, param1});
        changed.notify_all();
        if (wasEmpty)
            post(Request::Notify);
    }
};

namespace {

// Streaming threads (whichever thread posts the message).
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto& shared = gst::userData<GraphBus::Shared>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STREAM_STATUS: {
        // Streaming threads come from a pool the background decoder's idle-priority threads
        // also use: the picture's pipeline runs its loops at the normal policy whatever came
        // before.
        GstStreamStatusType type;
        GstElement* owner = nullptr;
        gst_message_parse_stream_status(message, &type, &owner);
        int policy = SCHED_OTHER;
        sched_param param{};
        if (type == GST_STREAM_STATUS_TYPE_ENTER &&
            pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_IDLE) {
            param = sched_param{};
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
        }
        break;
    }
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const gst::ErrorPtr owned(error);
        const bool fromAudioSink = isAudioSink(GST_MESSAGE_SRC(message));
        const HResult hr = hresultFromError(error, fromAudioSink);
        std::lock_guard lock(shared.mutex);
        if (shared.errorSink) {
            shared.errorSink(hr);
        } else if (hr == VFW_E_NO_AUDIO_HARDWARE && !shared.audioLost) {
            // The sound server went away under a playing stream. Its clock stops with it, so
            // the picture would wait for ever: the graph replaces the output and goes on. The
            // fault is still reported, once.
            shared.audioLost = true;
            if (!shared.errorReported) {
                shared.errorReported = true;
                shared.push(EC_ERRORABORT, hr);
            }
            shared.post(GraphBus::Request::AudioLost);
        } else if (!shared.errorReported) {
            // A failing pipeline reports one fault from several elements; the first says most.
            shared.errorReported = true;
            shared.push(EC_ERRORABORT, hr);
            shared.post(GraphBus::Request::DumpGraph);
        }
        break;
    }
    case GST_MESSAGE_EOS: {
        std::lock_guard lock(shared.mutex);
        shared.push(EC_COMPLETE, 0);
        break;
    }
    case GST_MESSAGE_SEGMENT_DONE:
        // The bin's own, once every element's segment has ended. Handled outside the lock: the
        // handler's seek may post messages from this thread.
        if (GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(shared.pipeline)) {
            std::unique_lock lock(shared.mutex);
            const std::function<void(guint32)> handler = shared.segmentDone;
            lock.unlock();
            if (handler)
                handler(gst_message_get_seqnum(message));
        }
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(shared.pipeline)) {
            std::lock_guard lock(shared.mutex);
            ++shared.asyncDone;
            shared.changed.notify_all();
        }
        break;
    case GST_MESSAGE_TAG: {
        // Posted by each sink as a stream's tags reach it, again with every update.
        GstTagList* tags = nullptr;
        gst_message_parse_tag(message, &tags);
        const bool changed = shared.coverArt.noteTags(tags);
        gst_tag_list_unref(tags);
        if (changed) {
            std::lock_guard lock(shared.mutex);
            shared.post(GraphBus::Request::CoverArt);
        }
        break;
    }
    case GST_MESSAGE_TOC: {
        // Posted by each sink as the demuxer's table of contents reaches it (Matroska chapters).
        GstToc* toc = nullptr;
        gboolean updated = FALSE;
        gst_message_parse_toc(message, &toc, &updated);
        const TocPtr owned(toc, gst::Ref::Adopt);
        if (shared.toc.note(toc, updated)) {
            std::lock_guard lock(shared.mutex);
            shared.post(GraphBus::Request::Chapters);
        }
        break;
    }
    case GST_MESSAGE_QOS: {
        GstFormat format = GST_FORMAT_UNDEFINED;
        guint64 processed = 0, dropped = 0;
        gst_message_parse_qos_stats(message, &format, &processed, &dropped);
        if (format == GST_FORMAT_BUFFERS || format == GST_FORMAT_DEFAULT) {
            std::lock_guard lock(shared.mutex);
            shared.lateDrops[GST_MESSAGE_SRC(message)] = dropped;
        }
        break;
    }
    case GST_MESSAGE_CLOCK_LOST: {
        // Only the pipeline's own clock matters: an audio sink whose stream restarts reports
        // its clock lost although the pipeline keeps time by another one.
        GstClock* lost = nullptr;
        gst_message_parse_clock_lost(message, &lost);
        std::lock_guard lock(shared.mutex);
        if (!shared.pipeline)
            break;
        const gst::ObjectPtr<GstClock> current(gst_element_get_clock(shared.pipeline), gst::Ref::Adopt);
        if (lost && lost == current.get())
            shared.post(GraphBus::Request::ClockLost);
        break;
    }
    default:
        break;
    }
    // A handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

GraphBus::GraphBus(GstElement* pipeline, std::function<void(Request)> onRequest)
    : m_shared(std::make_shared<Shared>()), m_bus(gst_element_get_bus(pipeline), gst::Ref::Adopt),
      m_relay(std::make_unique<Relay>(std::move(onRequest)))
{
    m_shared->pipeline = pipeline;
    m_shared->relay = m_relay.get();
    gst_bus_set_sync_handler(m_bus.get(), onBusMessage, new std::shared_ptr<Shared>(m_shared),
                             [](gpointer p) { delete static_cast<std::shared_ptr<Shared>*>(p); });
}

GraphBus::~GraphBus()
{
    gst_bus_set_sync_handler(m_bus.get(), nullptr, nullptr, nullptr);
    // A handler still running elsewhere posts nothing once the relay is gone.
    std::lock_guard lock(m_shared->mutex);
    m_shared->relay = nullptr;
    m_shared->pipeline = nullptr;
}

void GraphBus::setNotifyTarget(QObject* target, int eventType)
{
    auto* relay = static_cast<Relay*>(m_relay.get());
    relay->target = target;
    relay->eventType = eventType;
    std::lock_guard lock(m_shared->mutex);
    if (target && !m_shared->events.empty())
        m_shared->post(Request::Notify);
}

std::optional<GraphEvent> GraphBus::takeEvent(int timeoutMs)
{
    std::unique_lock lock(m_shared->mutex);
    if (timeoutMs > 0)
        m_shared->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return !m_shared->events.empty(); });
    if (m_shared->events.empty())
        return std::nullopt;
    const GraphEvent e = m_shared->events.front();
    m_shared->events.pop_front();
    return e;
}

void GraphBus::rearmErrorReport()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->errorReported = false;
}

void GraphBus::setErrorSink(std::function<void(HResult)> sink)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->errorSink = std::move(sink);
}

void GraphBus::setSegmentDoneHandler(std::function<void(guint32)> handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->segmentDone = std::move(handler);
}

void GraphBus::audioLossHandled()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->audioLost = false;
}

quint64 GraphBus::framesDroppedLate() const
{
    std::lock_guard lock(m_shared->mutex);
    quint64 total = 0;
    for (const auto& [element, dropped] : m_shared->lateDrops)
        total += dropped;
    return total;
}

int GraphBus::asyncDoneCount() const
{
    return m_shared->asyncDone;
}

std::optional<QByteArray> GraphBus::takeCoverArt()
{
    return m_shared->coverArt.take();
}

void GraphBus::forgetCoverArt()
{
    m_shared->coverArt.reset();
}

std::optional<std::vector<Chapter>> GraphBus::takeChapters()
{
    return m_shared->toc.take();
}

void GraphBus::forgetChapters()
{
    m_shared->toc.reset();
}

} // namespace media
