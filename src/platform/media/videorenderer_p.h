#pragma once

#include "platform/media/filterbase_p.h"
#include "platform/media/videorenderer.h"
#include "platform/media/videowindow.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace media {

class Backfill;
class FrameMailbox;

// Sets up a videoconvertscale the way the renderer converts frames for the window.
void configureFrameConverter(GstElement* convert);

// The video renderer: a bin "queue ! videoconvertscale ! capsfilter ! videoflip ! appsink" behind
// one input pin. The capsfilter asks for BGRx at the size the window paints the picture at while
// the window is shown (so painting is a plain blit), and at the native size otherwise; the flip
// turns it upright as the stream's image-orientation tag asks (sizes here are as shown, turned);
// interlaced frames are deinterlaced on their way into the flip (mendFieldsOnPad).
//
// getCurrentImage gives the native size in every case: the renderer keeps a reference to the
// newest decoded frame beside the converted one and converts that on demand.
class VideoRendererImpl final : public FilterImpl<VideoRenderer>
{
public:
    struct Shared;

    VideoRendererImpl(VideoRendererKind kind, gst::ElementPtr bin, std::shared_ptr<Shared> shared);
    ~VideoRendererImpl() override;

    // VideoRenderer
    VideoRendererKind kind() const override { return m_kind; }
    VideoWindow* window() const override { return m_window.data(); }
    QSize nativeVideoSize() const override;
    HResult getCurrentImage(long* size, unsigned char* buffer) override;
    FrameCacheStats frameCacheStats() const override;
    bool setLetterBox(bool on) override;

    // FilterBase
    std::vector<GstPad*> pinPads() const override;
    QString pinName(GstPad* pad) const override;
    bool inPipelineOnlyWhileLinked() const override { return true; }
    void onLinked(GstPad* pad, GstPad* peer) override;
    void onUnlinked(GstPad* pad) override;
    void detach() override;

    bool isConnected() const;

    // Shows the cached frame containing `seconds` of stream time and holds it (frames from the
    // pipeline are dropped meanwhile); false when no cached frame contains it.
    bool showCachedFrame(double seconds);
    bool showsCachedFrame() const;
    // Called just before a flushing seek: the seek's flush ends the hold, so that its frame
    // (and nothing older) is shown next.
    void releaseOnFlush();
    // Ends the hold now (the seek failed, or the stream went away).
    void releaseCachedFrame();
    // Paused on a frame the pipeline cued: moves on to the frame containing `seconds` of stream
    // time by decoding on from where the decoder is (no flush, no decoding again from a
    // keyframe), if that frame is ahead and starts at most `maxAhead` seconds after the cued
    // one. The frame comes asynchronously, as after a seek. False (nothing done) otherwise.
    bool stepForward(double seconds, double maxAhead);
    // Waits (bounded) until a step on its way has its frame; false on time-out.
    bool waitForStep(std::chrono::milliseconds timeout);
    // The file the renderer's stream comes from, for decoding frames before the one on screen
    // in the background (Backfill).
    void setSourceUri(const QByteArray& uri);
    // The frame containing `seconds` is (about to be) on screen while paused or stopped:
    // decode the frames before it into the cache, in the background.
    void prefetchBehind(double seconds);
    // The same for the frame the pipeline cues next (a pause from running).
    void prefetchBehindNextCue();
    // Running: no background decoding, and the cache lets its frames go (a frame held on
    // show stays until the pipeline's next one replaces it).
    void leaveStill();
    // Stopped or paused from now on: frames cued go into the cache again.
    void enterStill();
    int framesPrefetched() const;
    // The window paints the picture and has not painted the stream's first frame yet: the
    // graph starts its clock once it has (see FilterGraphImpl::run).
    bool firstFrameUnpainted() const;
    // The graph's clock starts now (see Shared::clockStarts).
    void clockStarts();
    // Waits (up to `timeout`) until the renderer has the frame a pause or seek cues, and gives
    // the stream time that frame starts at; nothing when it does not come or has no time.
    std::optional<double> prerolledFrameStart(GstClockTime timeout);
    // The connected stream's nominal frames per second (its caps); 0 when unknown or variable.
    double frameRate() const;
    // The stream time (seconds) the frame on screen starts at; nothing before the first frame.
    std::optional<double> shownFrameStart() const;
    // The timestamp (seconds) of the stream's first frame; 0 until it came.
    double firstFrameStart() const;
    // The number of the frame on screen, counted from the stream's first at the nominal rate;
    // nothing without a rate or a frame.
    std::optional<qint64> shownFrameNumber() const;

private:
    VideoRendererKind m_kind;
    std::shared_ptr<Shared> m_shared;
    gst::PadPtr m_input;
    QPointer<VideoWindow> m_window;
    gst::ElementPtr m_sink; // the appsink (its callbacks hold m_shared: not the other way round)
    std::unique_ptr<Backfill> m_backfill;
};

} // namespace media
