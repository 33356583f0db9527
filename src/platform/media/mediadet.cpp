/*
 * Lists the audio and video streams of a file and copies single video frames out as bottom-up
 * bitmaps. put_Filename turns the path into a URI, has a GstDiscoverer examine it and stores a
 * description of each stream; no FrameSource exists at that point. The two picture calls share
 * one, made from the same URI when the first frame is needed. A file has to be opened before
 * either can deliver a picture, and opening another replaces all state, including the selected
 * stream.
 */
#include "platform/media/mediadet.h"

#include "platform/media/mediauri_p.h"

#include "platform/media/bitmap.h"
#include "platform/media/dib_p.h"
#include "platform/media/errors_p.h"
#include "platform/media/framesource_p.h"
#include "platform/media/gst_p.h"

#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <vector>

namespace media {

namespace {

// In nanoseconds, as GstClockTime is; a discovery that runs longer ends as VFW_E_TIMEOUT in
// discover().
constexpr GstClockTime DiscoverTimeout = 5 * GST_SECOND;

// The discoverer and its info objects are plain GObjects, not GstObjects, so gst::ObjectTraits
// with its gst_object_ref calls does not fit them.
struct GObjectTraits
{
    static void ref(gpointer p) { g_object_ref(p); }
    static void sink(gpointer p) { g_object_ref_sink(p); }
    static void unref(gpointer p) { g_object_unref(p); }
};
template <typename T> using GObjectPtr = gst::Handle<T, GObjectTraits>;

struct Stream
{
    MediaType type;
    int width = 0;
    int height = 0;
};

} // namespace

class MediaDet::Private
{
public:
    HResult open(const QString& path);
    // The frame that contains `seconds`; the decoder is made on the first call.
    HResult frameAt(double seconds, gst::SamplePtr& frame)
    {
        if (!frames)
            frames = std::make_unique<FrameSource>(uri);
        return frames->frameAt(seconds, frame);
    }

    QByteArray uri;
    std::vector<Stream> streams;
    // Index into streams. It is 0 even when streams is empty, so readers have to compare it with
    // the size first.
    long current = 0;
    std::unique_ptr<FrameSource> frames;
};

MediaDet::MediaDet() : d(std::make_unique<Private>())
{
    gst::ensureInit();
}

MediaDet::~MediaDet() = default;

HResult MediaDet::put_Filename(const QString& path)
{
    // A fresh Private drops the old streams, decoder and stream choice even if open() then fails,
    // which leaves the detector with no streams.
    d = std::make_unique<Private>();
    return d->open(path);
}

namespace {

// The discoverer's findings on `uri`; on failure `info` stays empty and the code says why.
HResult discover(const QByteArray& uri, GObjectPtr<GstDiscovererInfo>& info)
{
    GError* raw = nullptr;
    const GObjectPtr<GstDiscoverer> discoverer(gst_discoverer_new(DiscoverTimeout, &raw), gst::Ref::Adopt);
    gst::ErrorPtr error(raw);
    if (!discoverer)
        return E_FAIL;
    // error now owns the first GError, if there was one, so raw is cleared before the next call;
    // GLib expects a null GError on entry.
    raw = nullptr;
    GObjectPtr<GstDiscovererInfo> found(gst_discoverer_discover_uri(discoverer.get(), uri.constData(), &raw),
                                        gst::Ref::Adopt);
    error.reset(raw);
    if (!found)
        return hresultFromError(error.get(), false);
    // An info object can come back for a failed discovery too, so its result decides, not the
    // pointer.
    switch (gst_discoverer_info_get_result(found.get())) {
    case GST_DISCOVERER_OK:
        info = std::move(found);
        return S_OK;
    case GST_DISCOVERER_URI_INVALID:
        return E_INVALIDARG;
    case GST_DISCOVERER_TIMEOUT:
        return VFW_E_TIMEOUT;
    case GST_DISCOVERER_MISSING_PLUGINS:
        return VFW_E_UNSUPPORTED_STREAM;
    default:
        return error ? hresultFromError(error.get(), false) : VFW_E_UNKNOWN_FILE_TYPE;
    }
}

// A video stream: VIDEOINFOHEADER block for progressive square-pixel video, no block otherwise.
Stream videoStream(GstDiscovererVideoInfo* video)
{
    Stream s;
    s.width = int(gst_discoverer_video_info_get_width(video));
    s.height = int(gst_discoverer_video_info_get_height(video));
    const guint parN = gst_discoverer_video_info_get_par_num(video);
    const guint parD = gst_discoverer_video_info_get_par_denom(video);
    // A ratio with a 0 in it counts as unknown and is taken as square.
    const bool square = parN == 0 || parD == 0 || parN == parD;
    s.type.majortype = MajorType::Video;
    if (gst_discoverer_video_info_is_interlaced(video) || !square) {
        s.type.formattype = FormatType::VideoInfo2;
        return s;
    }
    s.type.formattype = FormatType::VideoInfo;
    QByteArray block(VideoInfoHeaderSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    writeLe32(p + 32, gst_discoverer_video_info_get_bitrate(video)); // dwBitRate
    const guint fpsN = gst_discoverer_video_info_get_framerate_num(video);
    const guint fpsD = gst_discoverer_video_info_get_framerate_denom(video);
    // A frame rate of 0 leaves the field zero and avoids a division by zero. At 30000/1001 the
    // result is 10000000 * 1001 / 30000 = 333666, rounded down.
    if (fpsN > 0) // AvgTimePerFrame, 100 ns units
        writeLe64(p + 40, gst_util_uint64_scale_int(10000000, int(fpsD), int(fpsN)));
    // The 40-byte header fills the block exactly: 48 + 40 = 88.
    writeDibHeader(p + VideoInfoBitmapOffset, s.width, s.height, 24);
    s.type.format = block;
    return s;
}

// An audio stream, described as the 16-bit PCM the decoder delivers.
Stream audioStream(GstDiscovererAudioInfo* audio)
{
    Stream s;
    s.type.majortype = MajorType::Audio;
    s.type.formattype = FormatType::WaveFormatEx;
    QByteArray block(WaveFormatExSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    const quint32 channels = gst_discoverer_audio_info_get_channels(audio);
    const quint32 rate = gst_discoverer_audio_info_get_sample_rate(audio);
    writeLe16(p, 1); // WAVE_FORMAT_PCM
    writeLe16(p + 2, quint16(channels));
    writeLe32(p + 4, rate);
    // Bytes per second at two bytes a sample: 44100 Hz stereo gives 44100 * 2 * 2 = 176400, in
    // blocks of 4 bytes. The last two of the 18 bytes, the extra size, stay zero.
    writeLe32(p + 8, rate * channels * 2);
    writeLe16(p + 12, quint16(channels * 2));
    writeLe16(p + 14, 16);
    s.type.format = block;
    return s;
}

// The audio and video streams in the order the discoverer lists them; still images and
// other streams are left out.
std::vector<Stream> streamsOf(GstDiscovererInfo* info)
{
    std::vector<Stream> streams;
    GList* list = gst_discoverer_info_get_stream_list(info);
    for (GList* l = list; l; l = l->next) {
        auto* stream = static_cast<GstDiscovererStreamInfo*>(l->data);
        if (GST_IS_DISCOVERER_VIDEO_INFO(stream)) {
            auto* video = GST_DISCOVERER_VIDEO_INFO(stream);
            if (!gst_discoverer_video_info_is_image(video))
                streams.push_back(videoStream(video));
        } else if (GST_IS_DISCOVERER_AUDIO_INFO(stream)) {
            streams.push_back(audioStream(GST_DISCOVERER_AUDIO_INFO(stream)));
        }
    }
    // Frees the list and drops its stream references; videoStream() and audioStream() have copied
    // out what they need.
    gst_discoverer_stream_info_list_free(list);
    return streams;
}

} // namespace

HResult MediaDet::Private::open(const QString& path)
{
    bool remote = false;
    if (const HResult hr = toUri(path, uri, remote); failed(hr))
        return hr;
    GObjectPtr<GstDiscovererInfo> info;
    if (const HResult hr = discover(uri, info); failed(hr))
        return hr;
    streams = streamsOf(info.get());
    return S_OK;
}

long MediaDet::outputStreams() const
{
    return long(d->streams.size());
}

HResult MediaDet::put_CurrentStream(long index)
{
    // A rejected index leaves the earlier choice in place.
    if (index < 0 || index >= long(d->streams.size()))
        return E_INVALIDARG;
    d->current = index;
    return S_OK;
}

MediaType MediaDet::streamMediaType() const
{
    return d->current < long(d->streams.size()) ? d->streams[size_t(d->current)].type : MediaType{};
}

MediaDet::Counters MediaDet::counters() const
{
    return d->frames ? d->frames->counters() : Counters{};
}

HResult MediaDet::GetBitmapBits(double streamTime, long* bufferSize, unsigned char* buffer, long width,
                                long height)
{
    if (!bufferSize)
        return E_POINTER;
    // Checked before any decoding; it also catches a detector with no streams, where current and
    // the size are both 0.
    if (d->current >= long(d->streams.size()) ||
        d->streams[size_t(d->current)].type.majortype != MajorType::Video)
        return VFW_E_INVALIDMEDIATYPE;
    // At the limit a 24-bit image takes 16384 * 16384 * 3 = 805306368 bytes plus its header, which
    // still fits a 32-bit long.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return E_INVALIDARG;
    const QSize size{int(width), int(height)};
    // Once answered has a value the call ends here, so a size query costs no decoding.
    if (const std::optional<HResult> answered = answerDibSize(dibByteCount(size, 24), bufferSize, buffer))
        return *answered;
    gst::SamplePtr frame;
    if (const HResult hr = d->frameAt(streamTime, frame); failed(hr))
        return hr;
    return writeDib(frame, size, 24, buffer) ? S_OK : E_FAIL;
}

HResult MediaDet::GetCurrentImage(double streamTime, long* bufferSize, unsigned char* buffer)
{
    if (!bufferSize)
        return E_POINTER;
    // Takes the first video stream and ignores put_CurrentStream, unlike GetBitmapBits.
    const Stream* video = nullptr;
    for (const Stream& s : d->streams)
        if (s.type.majortype == MajorType::Video) {
            video = &s;
            break;
        }
    if (!video)
        return VFW_E_NOT_CONNECTED;
    gst::SamplePtr frame;
    if (const HResult hr = d->frameAt(streamTime, frame); failed(hr))
        return hr;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(frame.get())))
        return E_FAIL;
    // Square pixels: keep the height, widen or narrow the width (as the renderers do).
    const QSize native(squarePixelWidth(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_PAR_N(&info),
                                        GST_VIDEO_INFO_PAR_D(&info)),
                       GST_VIDEO_INFO_HEIGHT(&info));
    // The size depends on the decoded frame's caps, so here even a size query has to fetch the
    // frame first.
    if (const std::optional<HResult> answered = answerDibSize(dibByteCount(native, 32), bufferSize, buffer))
        return *answered;
    return writeDib(frame, native, 32, buffer) ? S_OK : E_FAIL;
}

} // namespace media
