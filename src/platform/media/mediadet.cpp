#include "platform/media/mediadet.h"

#include "platform/media/dib_p.h"
#include "platform/media/errors_p.h"
#include "platform/media/gst_p.h"

#include <gst/app/gstappsink.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <vector>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

constexpr GstClockTime DiscoverTimeout = 5 * GST_SECOND;
constexpr auto FrameTimeout = std::chrono::seconds(5);
// Decoding forward beats a seek while the way ahead is shorter than this and crosses no
// keyframe we know of (a seek decodes from the keyframe before the time anyway).
constexpr GstClockTime ForwardLimit = GST_SECOND;
constexpr size_t KeptFrames = 8;

struct GObjectTraits
{
    static void ref(gpointer p) { g_object_ref(p); }
    static void sink(gpointer p) { g_object_ref_sink(p); }
    static void unref(gpointer p) { g_object_unref(p); }
};
template <typename T> using GObjectPtr = gst::Handle<T, GObjectTraits>;

void put16(unsigned char* p, quint32 v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, quint32 v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
void put64(unsigned char* p, quint64 v)
{
    put32(p, quint32(v));
    put32(p + 4, quint32(v >> 32));
}

int dibStride24(long width)
{
    return int((width * 3 + 3) & ~3L);
}

void writeBitmapInfoHeader(unsigned char* p, long width, long height, int bits, quint32 imageSize)
{
    std::memset(p, 0, DibHeaderSize);
    put32(p, DibHeaderSize);
    put32(p + 4, quint32(width));
    put32(p + 8, quint32(height));
    put16(p + 12, 1);
    put16(p + 14, quint32(bits));
    put32(p + 20, imageSize);
}

struct Stream
{
    MediaType type;
    int width = 0;
    int height = 0;
};

struct Frame
{
    GstClockTime start = 0; // stream time
    GstClockTime end = 0;
    gst::SamplePtr sample;
};

struct ConverterDeleter
{
    void operator()(GstVideoConverter* c) const { gst_video_converter_free(c); }
};

// decodebin's GstAutoplugSelectResult (not in a public header).
constexpr int AutoplugTry = 0;
constexpr int AutoplugExpose = 1;

// Streaming thread (decodebin choosing a decoder). Audio is left undecoded: it stays an
// unlinked pad, which the demuxer tolerates while the video pad is linked.
int skipAudioDecoders(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Audio") && std::strstr(klass, "Decoder") ? AutoplugExpose
                                                                                 : AutoplugTry;
}

} // namespace

class MediaDet::Private
{
public:
    ~Private();
    HResult open(const QString& path);
    HResult frameAt(double seconds, gst::SamplePtr& frame);

    QByteArray uri;
    std::vector<Stream> streams;
    long current = 0;
    double length = 0;
    Counters counters;

private:
    HResult startPipeline();
    HResult seek(GstClockTime t);
    // Pulls the next decoded frame; EOS gives VFW_E_NOT_FOUND (and no frame).
    HResult pull(Frame& frame);
    const Frame* kept(GstClockTime t) const;

    gst::ElementPtr m_pipeline;
    gst::ElementPtr m_sink;
    std::deque<Frame> m_kept; // newest last
    GstClockTime m_head = 0;  // end of the newest frame pulled since the last seek
    bool m_headValid = false;
    std::set<GstClockTime> m_keyframes; // keyframe starts seen so far
};

MediaDet::MediaDet() : d(std::make_unique<Private>())
{
    gst::ensureInit();
}

MediaDet::~MediaDet() = default;

HResult MediaDet::put_Filename(const QString& path)
{
    d = std::make_unique<Private>();
    return d->open(path);
}

HResult MediaDet::Private::open(const QString& path)
{
    if (path.isEmpty())
        return E_INVALIDARG;
    if (path.contains(QLatin1String("://"))) {
        uri = path.toUtf8();
    } else {
        const QFileInfo info(path);
        if (!info.exists())
            return E_FILE_NOT_FOUND;
        if (info.isDir() || !info.isReadable())
            return E_ACCESS_DENIED;
        GError* raw = nullptr;
        const gst::CharPtr converted(
            gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), &raw));
        const gst::ErrorPtr error(raw);
        if (!converted)
            return E_INVALIDARG;
        uri = converted.get();
    }

    GError* raw = nullptr;
    const GObjectPtr<GstDiscoverer> discoverer(gst_discoverer_new(DiscoverTimeout, &raw), gst::Ref::Adopt);
    gst::ErrorPtr error(raw);
    if (!discoverer)
        return E_FAIL;
    raw = nullptr;
    const GObjectPtr<GstDiscovererInfo> info(
        gst_discoverer_discover_uri(discoverer.get(), uri.constData(), &raw), gst::Ref::Adopt);
    error.reset(raw);
    if (!info)
        return hresultFromError(error.get(), false);
    switch (gst_discoverer_info_get_result(info.get())) {
    case GST_DISCOVERER_OK:
        break;
    case GST_DISCOVERER_URI_INVALID:
        return E_INVALIDARG;
    case GST_DISCOVERER_TIMEOUT:
        return VFW_E_TIMEOUT;
    case GST_DISCOVERER_MISSING_PLUGINS:
        return VFW_E_UNSUPPORTED_STREAM;
    default:
        return error ? hresultFromError(error.get(), false) : VFW_E_UNKNOWN_FILE_TYPE;
    }
    const GstClockTime duration = gst_discoverer_info_get_duration(info.get());
    length = GST_CLOCK_TIME_IS_VALID(duration) ? double(duration) / GST_SECOND : 0.0;

    GList* list = gst_discoverer_info_get_stream_list(info.get());
    for (GList* l = list; l; l = l->next) {
        auto* stream = static_cast<GstDiscovererStreamInfo*>(l->data);
        Stream s;
        if (GST_IS_DISCOVERER_VIDEO_INFO(stream)) {
            auto* video = GST_DISCOVERER_VIDEO_INFO(stream);
            if (gst_discoverer_video_info_is_image(video))
                continue;
            s.width = int(gst_discoverer_video_info_get_width(video));
            s.height = int(gst_discoverer_video_info_get_height(video));
            const guint parN = gst_discoverer_video_info_get_par_num(video);
            const guint parD = gst_discoverer_video_info_get_par_denom(video);
            const bool square = parN == 0 || parD == 0 || parN == parD;
            s.type.majortype = MajorType::Video;
            if (gst_discoverer_video_info_is_interlaced(video) || !square) {
                s.type.formattype = FormatType::VideoInfo2;
            } else {
                s.type.formattype = FormatType::VideoInfo;
                QByteArray block(VideoInfoHeaderSize, '\0');
                auto* p = reinterpret_cast<unsigned char*>(block.data());
                put32(p + 32, gst_discoverer_video_info_get_bitrate(video)); // dwBitRate
                const guint fpsN = gst_discoverer_video_info_get_framerate_num(video);
                const guint fpsD = gst_discoverer_video_info_get_framerate_denom(video);
                if (fpsN > 0) // AvgTimePerFrame, 100 ns units
                    put64(p + 40, gst_util_uint64_scale_int(10000000, int(fpsD), int(fpsN)));
                writeBitmapInfoHeader(p + VideoInfoBitmapOffset, s.width, s.height, 24,
                                      quint32(dibStride24(s.width) * s.height));
                s.type.format = block;
            }
        } else if (GST_IS_DISCOVERER_AUDIO_INFO(stream)) {
            auto* audio = GST_DISCOVERER_AUDIO_INFO(stream);
            s.type.majortype = MajorType::Audio;
            s.type.formattype = FormatType::WaveFormatEx;
            QByteArray block(WaveFormatExSize, '\0');
            auto* p = reinterpret_cast<unsigned char*>(block.data());
            const quint32 channels = gst_discoverer_audio_info_get_channels(audio);
            const quint32 rate = gst_discoverer_audio_info_get_sample_rate(audio);
            put16(p, 1); // WAVE_FORMAT_PCM: what the decoder delivers
            put16(p + 2, channels);
            put32(p + 4, rate);
            put32(p + 8, rate * channels * 2);
            put16(p + 12, channels * 2);
            put16(p + 14, 16);
            s.type.format = block;
        } else {
            continue;
        }
        streams.push_back(std::move(s));
    }
    gst_discoverer_stream_info_list_free(list);
    return S_OK;
}

HResult MediaDet::get_OutputStreams(long& count) const
{
    count = long(d->streams.size());
    return d->uri.isEmpty() ? E_INVALIDARG : S_OK;
}

HResult MediaDet::put_CurrentStream(long index)
{
    if (index < 0 || index >= long(d->streams.size()))
        return E_INVALIDARG;
    d->current = index;
    return S_OK;
}

HResult MediaDet::get_StreamMediaType(MediaType& type) const
{
    if (d->current >= long(d->streams.size()))
        return E_INVALIDARG;
    type = d->streams[size_t(d->current)].type;
    return S_OK;
}

HResult MediaDet::get_StreamLength(double& seconds) const
{
    seconds = d->length;
    return d->uri.isEmpty() ? E_INVALIDARG : S_OK;
}

MediaDet::Counters MediaDet::counters() const
{
    return d->counters;
}

HResult MediaDet::GetBitmapBits(double streamTime, long* bufferSize, unsigned char* buffer, long width,
                                long height)
{
    if (!bufferSize)
        return E_POINTER;
    if (d->current >= long(d->streams.size()) ||
        d->streams[size_t(d->current)].type.majortype != MajorType::Video)
        return VFW_E_INVALIDMEDIATYPE;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return E_INVALIDARG;
    const int stride = dibStride24(width);
    const long bytes = DibHeaderSize + long(stride) * height;
    if (!buffer) {
        *bufferSize = bytes;
        return S_OK;
    }
    if (*bufferSize < bytes)
        return E_OUTOFMEMORY;

    gst::SamplePtr frame;
    if (const HResult hr = d->frameAt(streamTime, frame); failed(hr))
        return hr;
    GstVideoInfo in;
    if (!gst_video_info_from_caps(&in, gst_sample_get_caps(frame.get())))
        return E_FAIL;
    GstVideoInfo out;
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGR, guint(width), guint(height));
    GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
    // The BGR rows of GStreamer are padded to 4 bytes like a DIB's: write them in place.
    unsigned char* pixels = buffer + DibHeaderSize;
    const gsize pixelBytes = gsize(stride) * height;
    gst::BufferPtr target(
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), pixels, pixelBytes, 0, pixelBytes, nullptr, nullptr),
        gst::Ref::Adopt);
    GstVideoFrame src, dst;
    if (!gst_video_frame_map(&src, &in, gst_sample_get_buffer(frame.get()), GST_MAP_READ))
        return E_FAIL;
    bool ok = false;
    if (gst_video_frame_map(&dst, &out, target.get(), GST_MAP_WRITE)) {
        const std::unique_ptr<GstVideoConverter, ConverterDeleter> converter(
            gst_video_converter_new(&in, &out, nullptr));
        if (converter) {
            gst_video_converter_frame(converter.get(), &src, &dst);
            ok = true;
        }
        gst_video_frame_unmap(&dst);
    }
    gst_video_frame_unmap(&src);
    if (!ok)
        return E_FAIL;
    std::vector<unsigned char> row(static_cast<size_t>(stride));
    for (long top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels + top * stride;
        unsigned char* b = pixels + bottom * stride;
        std::memcpy(row.data(), a, size_t(stride));
        std::memcpy(a, b, size_t(stride));
        std::memcpy(b, row.data(), size_t(stride));
    }
    writeBitmapInfoHeader(buffer, width, height, 24, quint32(pixelBytes));
    return S_OK;
}

HResult MediaDet::GetCurrentImage(double streamTime, long* bufferSize, unsigned char* buffer)
{
    if (!bufferSize)
        return E_POINTER;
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
    const int width =
        int(gst_util_uint64_scale_int_round(guint64(GST_VIDEO_INFO_WIDTH(&info)), GST_VIDEO_INFO_PAR_N(&info),
                                            std::max(1, GST_VIDEO_INFO_PAR_D(&info))));
    const QSize native(width, GST_VIDEO_INFO_HEIGHT(&info));
    const qint64 bytes = dibByteCount(native);
    if (!buffer) {
        *bufferSize = long(bytes);
        return S_OK;
    }
    if (*bufferSize < bytes)
        return E_OUTOFMEMORY;
    return writeDib(frame, native, buffer) ? S_OK : E_FAIL;
}

// ---- The decoding pipeline ----

HResult MediaDet::Private::startPipeline()
{
    // Parse-launch links the decoder's video pad to the sink when it appears.
    GError* raw = nullptr;
    gst::ElementPtr pipeline(
        gst_parse_launch("uridecodebin name=src ! "
                         "appsink name=sink caps=video/x-raw sync=false max-buffers=3 drop=false "
                         "enable-last-sample=false",
                         &raw),
        gst::Ref::Sink);
    const gst::ErrorPtr error(raw);
    if (!pipeline)
        return E_FAIL;
    gst::ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "src"), gst::Ref::Adopt);
    m_sink = gst::ElementPtr(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"), gst::Ref::Adopt);
    if (!source || !m_sink)
        return E_FAIL;
    g_object_set(source.get(), "uri", uri.constData(), nullptr);
    g_signal_connect(source.get(), "autoplug-select", G_CALLBACK(skipAudioDecoders), nullptr);
    m_pipeline = std::move(pipeline);
    // Running with an unsynchronised sink: the decoder works ahead until the sink holds
    // max-buffers frames, then waits for the next pull.
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return VFW_E_UNKNOWN_FILE_TYPE;
    if (gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 5 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS)
        return VFW_E_TIMEOUT;
    m_head = 0;
    m_headValid = true;
    return S_OK;
}

MediaDet::Private::~Private()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

HResult MediaDet::Private::seek(GstClockTime t)
{
    ++counters.seeks;
    m_headValid = false;
    // ACCURATE: the decoder drops the frames before t, so the next frame pulled contains t.
    if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), gint64(t)))
        return E_FAIL;
    return S_OK;
}

HResult MediaDet::Private::pull(Frame& frame)
{
    const auto deadline = Clock::now() + FrameTimeout;
    const gst::BusPtr bus(gst_element_get_bus(m_pipeline.get()), gst::Ref::Adopt);
    for (;;) {
        gst::SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink.get()), 20 * GST_MSECOND),
                              gst::Ref::Adopt);
        if (sample) {
            GstBuffer* buffer = gst_sample_get_buffer(sample.get());
            const GstSegment* segment = gst_sample_get_segment(sample.get());
            if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer))
                continue;
            const GstClockTime pts = GST_BUFFER_PTS(buffer);
            const GstClockTime duration =
                GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : GST_SECOND / 30;
            frame.start = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
            frame.end = frame.start + duration;
            // A sample of our own: appsink rewrites the one it hands out while it is shared
            // (a caps change then trips an assertion), and frames are kept here for a while.
            frame.sample = gst::SamplePtr(
                gst_sample_new(buffer, gst_sample_get_caps(sample.get()), segment, nullptr), gst::Ref::Adopt);
            if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
                m_keyframes.insert(frame.start);
            m_head = frame.end;
            m_headValid = true;
            m_kept.push_back(frame);
            if (m_kept.size() > KeptFrames)
                m_kept.pop_front();
            return S_OK;
        }
        if (gst_app_sink_is_eos(GST_APP_SINK(m_sink.get())))
            return VFW_E_NOT_FOUND;
        gst::Handle<GstMessage, gst::MiniObjectTraits<GstMessage>> message(
            gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR), gst::Ref::Adopt);
        if (message) {
            GError* raw = nullptr;
            gst_message_parse_error(message.get(), &raw, nullptr);
            const gst::ErrorPtr error(raw);
            // The pipeline is of no further use; the next picture builds a new one.
            gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
            m_pipeline.reset();
            m_sink.reset();
            m_kept.clear();
            return hresultFromError(error.get(), false);
        }
        if (Clock::now() > deadline)
            return VFW_E_TIMEOUT;
    }
}

const Frame* MediaDet::Private::kept(GstClockTime t) const
{
    for (const Frame& f : m_kept)
        if (f.start <= t && t < f.end)
            return &f;
    return nullptr;
}

HResult MediaDet::Private::frameAt(double seconds, gst::SamplePtr& out)
{
    if (!std::isfinite(seconds))
        return E_INVALIDARG;
    GstClockTime t = GstClockTime(std::llround(std::max(0.0, seconds) * GST_SECOND));
    if (const Frame* f = kept(t)) {
        ++counters.reused;
        out = f->sample;
        return S_OK;
    }
    if (!m_pipeline)
        if (const HResult hr = startPipeline(); failed(hr)) {
            m_pipeline.reset();
            return hr;
        }
    bool forward = m_headValid && t >= m_head && t - m_head <= ForwardLimit;
    if (forward) {
        // A keyframe on the way: a seek decodes only from there.
        const auto key = m_keyframes.upper_bound(m_head);
        forward = key == m_keyframes.end() || *key > t;
    }
    if (forward)
        ++counters.forward;
    else if (const HResult hr = seek(t); failed(hr))
        return hr;

    Frame frame;
    Frame last;
    bool retried = false;
    for (;;) {
        const HResult hr = pull(frame);
        if (hr == VFW_E_NOT_FOUND) {
            m_headValid = false;
            if (last.sample) {
                // Past the last frame: the last one is the picture at the end.
                out = last.sample;
                return S_OK;
            }
            if (!retried) {
                // Asked for a time after the last frame: decode the last second instead.
                retried = true;
                if (const HResult again = seek(t > GST_SECOND ? t - GST_SECOND : 0); failed(again))
                    return again;
                continue;
            }
        }
        if (failed(hr))
            return hr;
        if (t < frame.end) {
            out = frame.sample;
            return S_OK;
        }
        last = frame;
    }
}

} // namespace media
