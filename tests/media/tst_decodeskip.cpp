/*
 * Seeks to each frame of one group of pictures in two pipelines, one that skips unreferenced
 * frames and one that does not, then compares the frames that come out and the amounts of input
 * that went into the decoder. A Decoder prerolls its pipeline on construction, counts compressed
 * buffers in a pad probe and reads a cued frame's number from its barcode. The test's lambda folds
 * both results into one int: the count when each frame was exact, a negative number otherwise.
 */
#include "tst_decodeskip.h"

#include "barcode.h"
#include "fixtures.h"
#include "platform/media/decodeskip_p.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QImage>
#include <QTest>
#include <atomic>
#include <cmath>

namespace {

// A plain decoding pipeline, with the skipping on as the player's graphs have it, or off.
struct Decoder
{
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    // Incremented by the pad probe on a streaming thread and read from the test's thread, hence
    // atomic.
    std::atomic<int> decoderInput{0}; // compressed frames that reached the decoder

    Decoder(const QString& clip, bool skipping)
    {
        const QByteArray description = "filesrc location=\"" + clip.toUtf8() +
                                       "\" ! decodebin ! videoconvert ! video/x-raw,format=BGRx ! "
                                       "appsink name=sink sync=false";
        pipeline = gst_parse_launch(description.constData(), nullptr);
        if (!pipeline)
            return;
        // The parsed pipeline comes with a floating reference; sinking it makes it ours, to be
        // given back in the destructor.
        gst_object_ref_sink(pipeline);
        if (skipping)
            media::skipUnreferencedFramesBeforeSegments(pipeline);
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        // The decoder's input counted after the skipping probe (its handler runs first).
        g_signal_connect(pipeline, "deep-element-added",
                         G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer self) {
                             // Generated element names end in a counter, so only the prefix can be
                             // compared. With another decoder nothing is counted and the test
                             // fails on a zero.
                             if (!g_str_has_prefix(GST_OBJECT_NAME(element), "avdec_h264"))
                                 return;
                             GstPad* input = gst_element_get_static_pad(element, "sink");
                             gst_pad_add_probe(
                                 input, GST_PAD_PROBE_TYPE_BUFFER,
                                 [](GstPad*, GstPadProbeInfo*, gpointer counter) {
                                     ++*static_cast<std::atomic<int>*>(counter);
                                     return GST_PAD_PROBE_OK;
                                 },
                                 &static_cast<Decoder*>(self)->decoderInput, nullptr);
                             gst_object_unref(input);
                         }),
                         this);
        // The handlers have to be connected by now: decodebin adds its decoder on the way to
        // PAUSED.
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
    }
    ~Decoder()
    {
        if (!pipeline)
            return;
        // Going to NULL ends the streaming threads, so the probe cannot touch the counter after
        // this object is gone.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
    }

    // The frame an accurate seek to `seconds` cues, by its barcode; -1 when none comes.
    int frameAt(double seconds)
    {
        // Rounded to whole nanoseconds: frame 31 at 31/30 s becomes 1033333333. The flush makes
        // the sink preroll again, which the state wait below waits for.
        gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                std::llround(seconds * GST_SECOND));
        if (gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS)
            return -1;
        GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), GST_SECOND);
        if (!sample)
            return -1;
        GstVideoInfo info;
        GstVideoFrame frame;
        int n = -1;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
            gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            // The image borrows the mapped memory, so the barcode has to be read before the unmap.
            // The stride is passed because rows may be padded.
            const QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), info.width,
                               info.height, GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
            n = readBarcode(image);
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
        return n;
    }
};

} // namespace

void TestDecodeSkip::everyFrameOfAGroupIsExact_data()
{
    QTest::addColumn<double>("offset"); // into the frame, in frames
    QTest::newRow("frame starts") << 0.0;
    // Half a frame in, 30.5 / 30 = 1.0167 s still belongs to frame 30.
    QTest::newRow("inside frames") << 0.5;
}

void TestDecodeSkip::everyFrameOfAGroupIsExact()
{
    QFETCH(double, offset);
    // clip720.mp4: 30 fps, a keyframe every 30 frames, B-frames that nothing refers to.
    const auto seekThroughAGroup = [&](bool skipping) {
        Decoder d(fixturePath(QStringLiteral("clip720.mp4")), skipping);
        if (!d.pipeline)
            return -1;
        // A wrong frame returns -30 to -59 and an unbuilt pipeline -1, so no failure can pass for
        // a count.
        for (int n = 30; n < 60; ++n)
            if (d.frameAt((n + offset) / 30.0) != n)
                return -n;
        return d.decoderInput.load();
    };
    const int skipped = seekThroughAGroup(true);
    const int all = seekThroughAGroup(false);
    QVERIFY2(skipped > 0, qPrintable(QStringLiteral("frame %1 was not exact").arg(-skipped)));
    QVERIFY(all > 0);
    // Each seek decodes from frame 30 on; a fifth of those frames and more are left out.
    QVERIFY2(skipped < all * 0.85, qPrintable(QStringLiteral("%1 of %2 decoded").arg(skipped).arg(all)));
}
