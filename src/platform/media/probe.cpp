/*
 * Finds a media file's audio and video streams with GStreamer's discoverer and fetches frames of
 * its video as images. Opening turns the path into a URI, runs the discoverer and keeps the stream
 * list; the decoder is made when a frame is first needed and then reused. A picture takes two
 * steps, first the byte count and then the write into a buffer of that size, after which the
 * packed bitmap is read back as a QImage. The inner steps report HResult codes, which the public
 * methods turn into errors. Each open replaces the whole private state, so references to the
 * earlier streams or result no longer hold.
 */
#include "platform/media/probe_p.h"

#include "platform/media/bitmap.h"
#include "platform/media/dib_p.h"
#include "platform/media/dibfile_p.h"
#include "platform/media/errorkinds_p.h"
#include "platform/media/errors_p.h"
#include "platform/media/mediauri_p.h"
#include "platform/media/orientation_p.h"

#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

namespace media {

namespace {

// Bounds how long discover() can hold up its caller.
constexpr GstClockTime DiscoverTimeout = 5 * GST_SECOND;
constexpr int MaxScaledSide = 16384;

// Lets gst::Handle count references on plain GObjects, which the discoverer and its findings are.
struct GObjectTraits
{
    static void ref(gpointer p) { g_object_ref(p); }
    static void sink(gpointer p) { g_object_ref_sink(p); }
    static void unref(gpointer p) { g_object_unref(p); }
};
template <typename T> using GObjectPtr = gst::Handle<T, GObjectTraits>;

// The discoverer's findings on `uri`; on failure `info` stays empty and the code says why.
HResult discover(const QByteArray& uri, GObjectPtr<GstDiscovererInfo>& info)
{
    GError* raw = nullptr;
    // The constructor hands its caller a reference, so the handle adopts it instead of adding
    // another.
    const GObjectPtr<GstDiscoverer> discoverer(gst_discoverer_new(DiscoverTimeout, &raw), gst::Ref::Adopt);
    gst::ErrorPtr error(raw);
    if (!discoverer)
        return E_FAIL;
    // The first error now belongs to `error`, and GLib wants the pointer it reports through to be
    // null on entry.
    raw = nullptr;
    GObjectPtr<GstDiscovererInfo> found(gst_discoverer_discover_uri(discoverer.get(), uri.constData(), &raw),
                                        gst::Ref::Adopt);
    error.reset(raw);
    if (!found)
        return hresultFromError(error.get(), false);
    // Findings can come back for a file that could not be read, so the result code decides, and
    // `info` is filled on OK alone.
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
        // The discoverer may fail without setting an error; the file then counts as of unknown
        // type.
        return error ? hresultFromError(error.get(), false) : VFW_E_UNKNOWN_FILE_TYPE;
    }
}

ProbeStream videoStream(GstDiscovererVideoInfo* video)
{
    ProbeStream s;
    s.kind = ProbeStream::Kind::Video;
    // As shown: a stream its tags ask to turn a quarter is as wide as it is stored high.
    s.size = orientedSize(
        QSize(int(gst_discoverer_video_info_get_width(video)),
              int(gst_discoverer_video_info_get_height(video))),
        orientationFromTags(gst_discoverer_stream_info_get_tags(GST_DISCOVERER_STREAM_INFO(video)))
            .value_or(GST_VIDEO_ORIENTATION_IDENTITY));
    s.interlaced = gst_discoverer_video_info_is_interlaced(video);
    const guint parN = gst_discoverer_video_info_get_par_num(video);
    const guint parD = gst_discoverer_video_info_get_par_denom(video);
    // A ratio with a part missing counts as square.
    if (parN != 0 && parD != 0) {
        s.pixelAspectNum = int(parN);
        s.pixelAspectDen = int(parD);
    }
    const guint fpsN = gst_discoverer_video_info_get_framerate_num(video);
    const guint fpsD = gst_discoverer_video_info_get_framerate_denom(video);
    // In 100 ns units, rounded down: 25/1 gives 400000 and 30000/1001 gives 333666. A rate of 0
    // would divide by zero, so the duration stays 0, meaning unknown.
    if (fpsN > 0)
        s.frameDuration = qint64(gst_util_uint64_scale_int(10000000, int(fpsD), int(fpsN)));
    s.bitrate = gst_discoverer_video_info_get_bitrate(video);
    return s;
}

// An audio stream, described as the 16-bit PCM the decoder delivers.
ProbeStream audioStream(GstDiscovererAudioInfo* audio)
{
    ProbeStream s;
    s.kind = ProbeStream::Kind::Audio;
    s.channels = int(gst_discoverer_audio_info_get_channels(audio));
    s.sampleRate = int(gst_discoverer_audio_info_get_sample_rate(audio));
    s.bitrate = gst_discoverer_audio_info_get_bitrate(audio);
    return s;
}

// The audio and video streams in the order the discoverer lists them; still images, other
// streams and the earlier stages of a stream are left out.
std::vector<ProbeStream> streamsOf(GstDiscovererInfo* info)
{
    std::vector<ProbeStream> streams;
    GList* list = gst_discoverer_info_get_stream_list(info);
    for (GList* l = list; l; l = l->next) {
        auto* stream = static_cast<GstDiscovererStreamInfo*>(l->data);
        // A stream that was parsed further (an MPEG program stream's unparsed video, before the
        // parser found its size) is listed beside what it became: only the last stage counts.
        if (GstDiscovererStreamInfo* next = gst_discoverer_stream_info_get_next(stream)) {
            // Only the existence of a next stage matters, but the call returned a reference that
            // has to be given back.
            gst_discoverer_stream_info_unref(next);
            continue;
        }
        if (GST_IS_DISCOVERER_VIDEO_INFO(stream)) {
            auto* video = GST_DISCOVERER_VIDEO_INFO(stream);
            // The discoverer lists still pictures, such as cover art, as video streams too.
            if (!gst_discoverer_video_info_is_image(video))
                streams.push_back(videoStream(video));
        } else if (GST_IS_DISCOVERER_AUDIO_INFO(stream)) {
            streams.push_back(audioStream(GST_DISCOVERER_AUDIO_INFO(stream)));
        }
    }
    // Frees the list and its references to the streams. The entries made from them hold copied
    // values and outlive it.
    gst_discoverer_stream_info_list_free(list);
    return streams;
}

Result<QImage> dibImage(HResult hr, const QByteArray& dib, DibSource source)
{
    // The write's result comes first: after a failure the buffer may still be uninitialised.
    if (failed(hr))
        return failureFor(hr);
    std::optional<QImage> image = readDib(dib, source);
    if (!image)
        return failure(ErrorKind::Failed, QStringLiteral("the bitmap reader refused the frame"));
    return std::move(*image);
}

} // namespace

HResult MediaProbe::Private::open(const QString& path)
{
    bool remote = false;
    if (const HResult hr = toUri(path, uri, remote); failed(hr))
        return hr;
    GObjectPtr<GstDiscovererInfo> info;
    if (const HResult hr = discover(uri, info); failed(hr))
        return hr;
    // Reached only after a successful discovery, so a failed open leaves the list empty.
    streams = streamsOf(info.get());
    return S_OK;
}

HResult MediaProbe::Private::frameAt(double seconds, gst::SamplePtr& frame)
{
    // Made late, so that a file whose streams are merely listed costs no decoder.
    if (!frames)
        frames = std::make_unique<FrameSource>(uri);
    return frames->frameAt(seconds, frame);
}

const ProbeStream* MediaProbe::Private::firstVideo() const
{
    // The pointer goes into `streams` and holds only until that list changes; null means no video.
    for (const ProbeStream& s : streams)
        if (s.kind == ProbeStream::Kind::Video)
            return &s;
    return nullptr;
}

namespace {

// The frame's native size with square pixels: the height kept, the width widened or narrowed
// (as the renderers show it).
HResult nativeSize(const gst::SamplePtr& frame, QSize& size)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(frame.get())))
        return E_FAIL;
    // The width is corrected before the turn, because the pixel shape belongs to the stored rows.
    // A 720x576 frame with 16:15 pixels becomes 768x576, and a quarter turn then makes it 576x768.
    size = orientedSize(QSize(squarePixelWidth(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_PAR_N(&info),
                                               GST_VIDEO_INFO_PAR_D(&info)),
                              GST_VIDEO_INFO_HEIGHT(&info)),
                        orientationOf(frame.get()));
    return S_OK;
}

} // namespace

HResult MediaProbe::Private::nativeFrame(double seconds, gst::SamplePtr& frame, QSize& size)
{
    // Tested before frameAt(), so a file with sound alone never makes a decoder.
    if (!firstVideo())
        return VFW_E_NOT_CONNECTED;
    if (const HResult hr = frameAt(seconds, frame); failed(hr))
        return hr;
    return nativeSize(frame, size);
}

HResult MediaProbe::Private::nativeDibBytes(double seconds, qint64& bytes)
{
    gst::SamplePtr frame;
    QSize size;
    // The size is read from the frame's own caps, so the frame has to be decoded before its bytes
    // can be counted.
    if (const HResult hr = nativeFrame(seconds, frame, size); failed(hr))
        return hr;
    bytes = dibByteCount(size, 32);
    return S_OK;
}

HResult MediaProbe::Private::writeNativeDib(double seconds, QByteArray& dib)
{
    gst::SamplePtr frame;
    QSize size;
    if (const HResult hr = nativeFrame(seconds, frame, size); failed(hr))
        return hr;
    // The frame may be another one than the one sized (a time just past the kept frames).
    if (dib.size() < dibByteCount(size, 32))
        return E_OUTOFMEMORY;
    return writeDib(frame, size, 32, reinterpret_cast<unsigned char*>(dib.data())) ? S_OK : E_FAIL;
}

HResult MediaProbe::Private::scaledDibBytes(QSize size, qint64& bytes) const
{
    // A side of exactly 16384 passes. At that limit the pixels alone take 16384 x 16384 x 3 =
    // 805306368 bytes.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > MaxScaledSide ||
        size.height() > MaxScaledSide)
        return E_INVALIDARG;
    bytes = dibByteCount(size, 24);
    return S_OK;
}

HResult MediaProbe::Private::writeScaledDib(double seconds, QSize size, QByteArray& dib)
{
    if (!firstVideo())
        return VFW_E_NOT_CONNECTED;
    qint64 bytes = 0;
    if (const HResult hr = scaledDibBytes(size, bytes); failed(hr))
        return hr;
    // The size and the room are checked before frameAt(), so a request that cannot be met costs no
    // decoding.
    if (dib.size() < bytes)
        return E_OUTOFMEMORY;
    gst::SamplePtr frame;
    if (const HResult hr = frameAt(seconds, frame); failed(hr))
        return hr;
    return writeDib(frame, size, 24, reinterpret_cast<unsigned char*>(dib.data())) ? S_OK : E_FAIL;
}

MediaProbe::MediaProbe() : d(std::make_unique<Private>())
{
    // GStreamer has to be initialised before open() uses the discoverer.
    gst::ensureInit();
}

// Defined here because unique_ptr needs the complete Private to delete it, and the public header
// only declares it.
MediaProbe::~MediaProbe() = default;

Result<void> MediaProbe::open(const QString& path)
{
    // Starting afresh drops the last file's streams and decoder even if this open fails.
    d = std::make_unique<Private>();
    const HResult hr = d->open(path);
    // Kept so that openResult() can answer later without opening again.
    d->opened = failed(hr) ? Result<void>(failureFor(hr)) : Result<void>();
    return d->opened;
}

const Result<void>& MediaProbe::openResult() const
{
    return d->opened;
}

const std::vector<ProbeStream>& MediaProbe::streams() const
{
    return d->streams;
}

Result<ProbeStream> MediaProbe::stream(int index) const
{
    // The negative test is needed because the cast to size_t below would turn -1 into a huge
    // index.
    if (index < 0 || index >= int(d->streams.size()))
        return failure(ErrorKind::InvalidArgument);
    return d->streams[size_t(index)];
}

Result<QImage> MediaProbe::frame(double seconds)
{
    qint64 bytes = 0;
    // This decodes the frame to size it; the write below asks for the same time again.
    if (const HResult hr = d->nativeDibBytes(seconds, bytes); failed(hr))
        return failureFor(hr);
    QByteArray dib(qsizetype(bytes), Qt::Uninitialized);
    // The write is an argument beside the buffer it fills. That works in either order of
    // evaluation, since `dib` is passed by reference and read only inside dibImage().
    return dibImage(d->writeNativeDib(seconds, dib), dib, DibSource::Renderer);
}

Result<QImage> MediaProbe::frame(double seconds, QSize size)
{
    qint64 bytes = 0;
    // A bad size is reported ahead of missing video, which is noticed only in writeScaledDib().
    if (const HResult hr = d->scaledDibBytes(size, bytes); failed(hr))
        return failureFor(hr);
    QByteArray dib(qsizetype(bytes), Qt::Uninitialized);
    return dibImage(d->writeScaledDib(seconds, size, dib), dib, DibSource::MediaDetector);
}

ProbeCounters MediaProbe::counters() const
{
    // Before the first frame there is no source to ask, so the counts are zero; opening again
    // starts them over.
    return d->frames ? d->frames->counters() : ProbeCounters{};
}

} // namespace media
