#pragma once

#include "platform/media/filterbase_p.h"

#include <chrono>

namespace media {

enum class StreamKind
{
    Video,
    Audio,
    Other,
    Text // subtitles: never linked; their cues are read off the stream as it is drained
};

class StreamDetails;
class SubtitleTrack;

// A source filter: a bin around uridecodebin that exposes decoded streams as output pins
// (ghost pads). While the graph waits for the source to find its streams, every new stream
// is held back by a blocking probe; once the graph has decided, each stream is either linked
// to a renderer or drained (a dropping probe, so that it neither stalls the others nor makes
// the pipeline fail with "not linked").
class SourceFilter final : public FilterImpl<Filter>
{
public:
    enum class Mode
    {
        AllStreams, // the source filter of renderFile: every stream is a pin
        AudioOnly,  // the ASF reader: audio streams are pins, the others are drained
    };
    enum class Found
    {
        Streams,
        Failed,
        TimedOut
    };

    static std::shared_ptr<SourceFilter> create(Mode mode);
    SourceFilter(Mode mode, gst::ElementPtr bin, gst::ElementPtr decoder);
    ~SourceFilter() override;

    // IFileSourceFilter::Load. The filter must be in a graph.
    HResult load(const QString& path) override;

    // Steps of opening a source, driven by the graph (UI thread).
    void setUri(const QByteArray& uri);
    QByteArray uri() const;
    // Waits until every stream is found, an error is reported or the deadline passes.
    Found waitForStreams(std::chrono::steady_clock::time_point deadline, HResult& error);
    // Any thread: the pipeline reported an error while the source was being opened.
    void noteError(HResult hr);
    // Turns the streams found into output pins (see Mode); the others are drained.
    void exposeStreams();
    // Back to the state before setUri (after a failed open). The element is left at NULL.
    void reset();

    struct Output
    {
        gst::PadPtr ghost;   // the pin's pad
        gst::PadPtr decoded; // uridecodebin's pad behind it
        StreamKind kind = StreamKind::Other;
        QString name;
        gulong blockProbe = 0;
        gulong dropProbe = 0;
        // Language, title and default flag as the stream's events give them.
        std::shared_ptr<StreamDetails> details;
        // A text stream's cues, recorded before its data is dropped.
        std::shared_ptr<SubtitleTrack> subtitles;
    };
    const std::vector<Output>& outputs() const { return m_outputs; }
    // Nobody will connect this output: let its data fall away.
    void drain(GstPad* ghost);

    std::vector<GstPad*> pinPads() const override;
    QString pinName(GstPad* pad) const override;
    bool inPipelineOnlyWhileLinked() const override { return false; }
    void onLinked(GstPad* pad, GstPad* peer) override;
    void onUnlinking(GstPad* pad) override;
    void prepareToStream() override;
    bool isHolding(GstPad* pad) const override;

    struct Shared;

private:
    Output* outputFor(GstPad* ghost);
    void addDropProbe(Output& out);

    Mode m_mode;
    gst::ElementPtr m_decoder;
    std::shared_ptr<Shared> m_shared;
    std::vector<Output> m_outputs;
};

// The kind of stream caps describe.
StreamKind streamKind(GstCaps* caps);

} // namespace media
