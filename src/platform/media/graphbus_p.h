#pragma once

#include "platform/media/filtergraph.h"
#include "platform/media/gst_p.h"
#include "platform/media/hresult.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace media {

// The graph's side of the pipeline bus. A sync handler (run on whichever streaming thread
// posts) turns end of stream and errors into queued graph events and wakes the UI thread
// with one event to a relay object when the queue goes from empty to non-empty; the relay
// (UI thread) posts the player's event to the notify target if that still exists. Messages
// are dropped after the handler, so nothing piles up on the bus. An audio sink that lost its
// sound server is reported like any error, and the graph is also asked to replace the output
// (AudioLost). A picture the file's tags carry (its cover) is kept, and the notify target woken
// when it changes, so that it asks for it (takeCoverArt); so is the table of contents the sinks
// report (takeChapters). The end of a segment seek's segment is handed at once, on the streaming
// thread that ends it, to the segment-done handler.
class GraphBus
{
public:
    enum class Request
    {
        Notify,
        DumpGraph,
        ClockLost,
        AudioLost,
        CoverArt,
        Chapters
    };
    // `onRequest` runs on the UI thread for DumpGraph, ClockLost and AudioLost.
    GraphBus(GstElement* pipeline, std::function<void(Request)> onRequest);
    ~GraphBus();
    GraphBus(const GraphBus&) = delete;
    GraphBus& operator=(const GraphBus&) = delete;

    // UI thread.
    void setNotifyTarget(QObject* target, int eventType);
    std::optional<GraphEvent> takeEvent(int timeoutMs);
    // After an error is reported, the errors that follow (a failing pipeline reports its
    // fault from several elements, and again at each state change) are not, until this is
    // called: when the graph is asked to stream again.
    void rearmErrorReport();
    // While set, errors go to `sink` (a source filter finding its streams) instead of
    // becoming events. Called with nullptr to stop.
    void setErrorSink(std::function<void(HResult)> sink);
    // Runs on the streaming thread that ends a segment seek's segment (the pipeline's
    // SEGMENT_DONE), with that seek's sequence number; it may seek without a flush. Set before
    // the pipeline streams; nullptr for none.
    void setSegmentDoneHandler(std::function<void(guint32 seqnum)> handler);
    // The graph has replaced the lost audio output: a later loss is asked for again.
    void audioLossHandled();
    // How many times the pipeline finished an asynchronous state change (preroll).
    int asyncDoneCount() const;
    // The frames the pipeline's elements dropped for being late (decoders, converter, sink),
    // by their quality reports.
    quint64 framesDroppedLate() const;
    // The encoded cover picture, when it changed since the last take; forgetCoverArt drops it.
    std::optional<QByteArray> takeCoverArt();
    void forgetCoverArt();
    // The chapters of the table of contents, when it changed since the last take (untidy,
    // see tidyChapters); forgetChapters drops it.
    std::optional<std::vector<Chapter>> takeChapters();
    void forgetChapters();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    gst::BusPtr m_bus;
    std::unique_ptr<QObject> m_relay;
};

} // namespace media
