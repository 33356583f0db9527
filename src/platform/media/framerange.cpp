#include "platform/media/framerange.h"

#include "platform/media/bitmap.h"
#include "platform/media/decoders_p.h"
#include "platform/media/decodeskip_p.h"
#include "platform/media/dib_p.h"
#include "platform/media/errorkinds_p.h"
#include "platform/media/errors_p.h"
#include "platform/media/framesource_p.h"
#include "platform/media/mediauri_p.h"
#include "platform/media/orientation_p.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <png.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

constexpr GstClockTime PrerollTimeout = 5 * GST_SECOND;
// No frame from the decoder for this long: the file is stuck.
constexpr auto FrameTimeout = std::chrono::seconds(5);
// How often the exporting thread looks up from a wait to tell progress and hear a cancel.
constexpr auto TellInterval = std::chrono::milliseconds(20);
// A range's ends given as seconds (a double) may miss a frame's start in nanoseconds by a
// rounding: a frame starting within this below an end counts as starting on it.
constexpr GstClockTime Snap = GST_USECOND;
// zlib's fastest level with the Up filter: about half the time of the default level and
// filters, files about as small, for pictures of this kind.
constexpr int PngLevel = 1;

int processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(allowed, 1, 16);
}

ErrorKind kindForErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorKind::AccessDenied;
    case ENOMEM:
        return ErrorKind::OutOfMemory;
    default:
        return ErrorKind::Failed;
    }
}

base::Unexpected<Error> systemFailure(int error)
{
    return failure(kindForErrno(error), qt_error_string(error));
}

// Streaming thread: notes the orientation the stream's tags ask for.
GstPadProbeReturn noteOrientation(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    if (const std::optional<Orientation> turn = orientationFromEvent(GST_PAD_PROBE_INFO_EVENT(info)))
        gst::userData<std::atomic<int>>(data) = int(*turn);
    return GST_PAD_PROBE_OK;
}

// --- Encoding and writing (encoder threads) ---

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto& out = *static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

void flushNothing(png_structp) {}

// libpng reports errors by a long jump: nothing between it and the jump owns anything.
bool encodeRgb(const unsigned char* pixels, QSize size, gsize stride, std::vector<unsigned char>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPng, flushNothing);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, PngLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < size.height(); ++y)
        png_write_row(png, pixels + gsize(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The frame at the native size with square pixels (the height kept), upright.
bool frameSize(const gst::SamplePtr& frame, QSize& size)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(frame.get());
    if (!caps || !gst_video_info_from_caps(&info, caps))
        return false;
    size = orientedSize(QSize(squarePixelWidth(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_PAR_N(&info),
                                               GST_VIDEO_INFO_PAR_D(&info)),
                              GST_VIDEO_INFO_HEIGHT(&info)),
                        orientationOf(frame.get()));
    return !size.isEmpty();
}

Result<void> encodeFrame(const gst::SamplePtr& frame, std::vector<unsigned char>& png)
{
    QSize size;
    GstVideoInfo rgb;
    if (!frameSize(frame, size) ||
        !gst_video_info_set_format(&rgb, GST_VIDEO_FORMAT_RGB, guint(size.width()), guint(size.height())))
        return failure(ErrorKind::InvalidMediaType);
    std::vector<unsigned char> pixels(GST_VIDEO_INFO_SIZE(&rgb));
    if (!convertFrame(frame, GST_VIDEO_FORMAT_RGB, size, pixels.data(), pixels.size()))
        return failure(ErrorKind::Failed);
    png.clear();
    png.reserve(pixels.size() / 4);
    if (!encodeRgb(pixels.data(), size, gsize(GST_VIDEO_INFO_PLANE_STRIDE(&rgb, 0)), png))
        return failure(ErrorKind::Failed);
    return {};
}

// Writes `bytes` under a hidden temporary name beside `path` and renames it into place: the file
// is whole or not there. A temporary left by a writer that was killed is written over.
Result<void> writeWhole(const QString& path, const std::vector<unsigned char>& bytes)
{
    const QFileInfo target(path);
    const QByteArray final = QFile::encodeName(path);
    const QByteArray temp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") +
                                              target.fileName() + QStringLiteral(".part"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemFailure(errno);
    const auto fail = [&](int error, bool open) -> Result<void> {
        if (open)
            ::close(fd);
        ::unlink(temp.constData());
        return systemFailure(error);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC, true);
        done += size_t(n);
    }
    // Some file systems report a write that did not land only here.
    if (::close(fd) != 0)
        return fail(errno, false);
    if (::rename(temp.constData(), final.constData()) != 0)
        return fail(errno, false);
    return {};
}

// --- The encoders ---

struct Job
{
    gst::SamplePtr frame;
    QString path;
};

// Frames waiting to be written, and what came of the ones written. Shared by the exporting
// thread and the encoder threads under its mutex.
class Encoders
{
public:
    explicit Encoders(int count) : m_room(size_t(count) + 1)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~Encoders() { finish(); }
    Encoders(const Encoders&) = delete;
    Encoders& operator=(const Encoders&) = delete;

    // Exporting thread: waits up to `wait` for room; false when there is none yet.
    bool offer(Job& job, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, wait, [this] { return m_jobs.size() < m_room || m_stop; }))
            return false;
        if (!m_stop)
            m_jobs.push_back(std::move(job));
        m_work.notify_one();
        return true;
    }

    // Exporting thread: no job is begun after this; the ones under way are finished.
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
        m_work.notify_all();
    }

    // Exporting thread: the jobs offered are all done (or dropped by a stop), or `wait` passed.
    bool drained(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, wait, [this] { return m_jobs.empty() && m_busy == 0; });
    }

    // Exporting thread: ends the threads once their jobs are done.
    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            m_work.notify_all();
        }
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    int written() const { return m_written.load(); }
    std::optional<Error> failure() const
    {
        const std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    // Encoder thread.
    void run()
    {
        std::vector<unsigned char> png;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [this] { return !m_jobs.empty() || m_closed || m_stop; });
                if (m_stop || m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                ++m_busy;
            }
            Result<void> done = encodeFrame(job.frame, png);
            job.frame.reset();
            if (done)
                done = writeWhole(job.path, png);
            {
                const std::lock_guard lock(m_mutex);
                --m_busy;
                if (done) {
                    ++m_written;
                } else if (!m_failure) {
                    m_failure = done.error();
                    m_stop = true;
                    m_jobs.clear();
                    m_work.notify_all();
                }
            }
            m_done.notify_all();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_work; // a job came, or the end
    std::condition_variable m_done; // a job ended
    std::deque<Job> m_jobs;
    const size_t m_room;
    int m_busy = 0;
    bool m_closed = false;
    bool m_stop = false;
    std::atomic<int> m_written{0};
    std::optional<Error> m_failure;
    std::vector<std::thread> m_threads;
};

// --- The decoder ---

struct Decoded
{
    gst::SamplePtr frame;
    GstClockTime start = 0; // stream time
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    int fpsN = 0;
    int fpsD = 1;
};

// The video frames of one file from a time to a time: an accurate seek to the start with the
// end as the segment's stop, decoded as fast as they come into an unsynchronised sink.
class RangeDecoder
{
public:
    ~RangeDecoder()
    {
        if (m_pipeline)
            gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    }

    HResult open(const QByteArray& uri, GstClockTime start, GstClockTime end)
    {
        GError* raw = nullptr;
        m_pipeline = gst::ElementPtr(gst_parse_launch("uridecodebin name=src ! "
                                                      "appsink name=sink caps=video/x-raw sync=false "
                                                      "max-buffers=4 drop=false enable-last-sample=false",
                                                      &raw),
                                     gst::Ref::Sink);
        const gst::ErrorPtr error(raw);
        if (!m_pipeline)
            return E_FAIL;
        const gst::ElementPtr source(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), "src"), gst::Ref::Adopt);
        m_sink = gst::ElementPtr(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), "sink"), gst::Ref::Adopt);
        if (!source || !m_sink)
            return E_FAIL;
        g_object_set(source.get(), "uri", uri.constData(), nullptr);
        decodeVideoOnly(source.get());
        skipUnreferencedFramesBeforeSegments(m_pipeline.get());
        setUpDecoders(m_pipeline.get(), DecoderPace::EveryFrame);
        const gst::PadPtr input(gst_element_get_static_pad(m_sink.get(), "sink"), gst::Ref::Adopt);
        gst::addProbe(input.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, noteOrientation, m_orientation);

        gst::connectSignal(source.get(), "no-more-pads", G_CALLBACK(noteNoMorePads), m_allPads);

        if (gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return busError(VFW_E_UNKNOWN_FILE_TYPE);
        if (const HResult hr = preroll(input.get()); failed(hr))
            return hr;
        gint64 duration = -1;
        if (gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0)
            m_duration = GstClockTime(duration);
        // ACCURATE: the decoder drops the frames before the seek's start; the stop ends the stream
        // after the last frame that starts before the end. The decoder gives the frame that holds
        // the seek's start as starting there (clipped to the segment), so the seek starts two
        // frames early: the frames that start from `start` on come as they are.
        GstClockTime early = GST_SECOND;
        const gst::CapsPtr caps(gst_pad_get_current_caps(input.get()), gst::Ref::Adopt);
        GstVideoInfo info;
        if (caps && gst_video_info_from_caps(&info, caps.get()) && GST_VIDEO_INFO_FPS_N(&info) > 0)
            early = gst_util_uint64_scale(2 * GST_SECOND, guint64(GST_VIDEO_INFO_FPS_D(&info)),
                                          guint64(GST_VIDEO_INFO_FPS_N(&info)));
        const GstClockTime from = start > early ? start - early : 0;
        if (!gst_element_seek(m_pipeline.get(), 1.0, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                              gint64(from), GST_SEEK_TYPE_SET, gint64(end)))
            return E_FAIL;
        if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return busError(E_FAIL);
        return S_OK;
    }

    // The file's duration, when it says.
    std::optional<GstClockTime> duration() const { return m_duration; }

    // The next frame, waiting at most `wait`: S_FALSE when none came in that time, VFW_E_NOT_FOUND
    // at the end of the range, VFW_E_TIMEOUT when the decoder has said nothing for too long.
    HResult next(Decoded& out, std::chrono::milliseconds wait)
    {
        const auto deadline = Clock::now() + wait;
        for (;;) {
            gst::SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink.get()), 10 * GST_MSECOND),
                                  gst::Ref::Adopt);
            if (sample) {
                m_lastFrame = Clock::now();
                GstBuffer* buffer = gst_sample_get_buffer(sample.get());
                const GstSegment* segment = gst_sample_get_segment(sample.get());
                GstCaps* caps = gst_sample_get_caps(sample.get());
                GstVideoInfo info;
                if (!buffer || !segment || !caps || !GST_BUFFER_PTS_IS_VALID(buffer) ||
                    !gst_video_info_from_caps(&info, caps))
                    continue;
                out.start = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
                if (out.start == GST_CLOCK_TIME_NONE)
                    continue;
                out.duration = GST_BUFFER_DURATION(buffer);
                out.fpsN = GST_VIDEO_INFO_FPS_N(&info);
                out.fpsD = GST_VIDEO_INFO_FPS_D(&info);
                // A sample of our own that remembers the stream's turn (convertFrame applies it).
                out.frame = orientedSample(buffer, caps, segment, Orientation(m_orientation->load()));
                return S_OK;
            }
            if (gst_app_sink_is_eos(GST_APP_SINK(m_sink.get())))
                return VFW_E_NOT_FOUND;
            if (const HResult hr = busError(S_OK); failed(hr))
                return hr;
            if (Clock::now() - m_lastFrame > FrameTimeout)
                return VFW_E_TIMEOUT;
            if (Clock::now() >= deadline)
                return S_FALSE;
        }
    }

private:
    // Streaming thread: the decoder has made every pad it will.
    static void noteNoMorePads(GstElement*, gpointer data) { gst::userData<std::atomic<bool>>(data) = true; }

    // Waits for the first frame: a file whose every pad came without one for the sink has no
    // picture, and is not waited for.
    HResult preroll(GstPad* input)
    {
        const auto deadline = Clock::now() + std::chrono::nanoseconds(PrerollTimeout);
        for (;;) {
            const GstStateChangeReturn state =
                gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 20 * GST_MSECOND);
            if (state == GST_STATE_CHANGE_SUCCESS || state == GST_STATE_CHANGE_NO_PREROLL)
                return S_OK;
            if (state == GST_STATE_CHANGE_FAILURE)
                return busError(VFW_E_UNKNOWN_FILE_TYPE);
            if (const HResult hr = busError(S_OK); failed(hr))
                return hr;
            if (m_allPads->load() && !gst_pad_is_linked(input))
                return VFW_E_NOT_CONNECTED;
            if (Clock::now() > deadline)
                return VFW_E_TIMEOUT;
        }
    }

    // The pipeline's error, if it posted one; else `otherwise`.
    HResult busError(HResult otherwise)
    {
        const gst::BusPtr bus(gst_element_get_bus(m_pipeline.get()), gst::Ref::Adopt);
        const gst::MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR), gst::Ref::Adopt);
        if (!message)
            return otherwise;
        GError* raw = nullptr;
        gst_message_parse_error(message.get(), &raw, nullptr);
        const gst::ErrorPtr error(raw);
        return hresultFromError(error.get(), false);
    }

    gst::ElementPtr m_pipeline;
    gst::ElementPtr m_sink;
    std::shared_ptr<std::atomic<int>> m_orientation = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> m_allPads = std::make_shared<std::atomic<bool>>(false);
    std::optional<GstClockTime> m_duration;
    Clock::time_point m_lastFrame = Clock::now();
};

// The frames whose numbers n (n / fps seconds) fall in [start, end): what the progress tells
// as the total until the end.
int nominalCount(GstClockTime start, GstClockTime end, int fpsN, int fpsD)
{
    if (fpsN <= 0 || fpsD <= 0 || end <= start)
        return 0;
    // The first n with n / fps >= t - Snap.
    const auto firstAtOrAfter = [&](GstClockTime t) {
        const GstClockTime from = t > Snap ? t - Snap : 0;
        const guint64 scaled = gst_util_uint64_scale_ceil(from, guint64(fpsN), guint64(fpsD) * GST_SECOND);
        return qint64(scaled);
    };
    return int(std::clamp<qint64>(firstAtOrAfter(end) - firstAtOrAfter(start), 0, INT_MAX));
}

GstClockTime toClockTime(double seconds)
{
    return GstClockTime(std::llround(seconds * double(GST_SECOND)));
}

} // namespace

QString frameFileName(const QString& baseName, qint64 number)
{
    // One pass: a "%1" in the name stays as it is.
    return QStringLiteral("%1_%2.png")
        .arg(baseName, QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')));
}

Result<FrameRangeOutcome> exportFrameRange(const QString& mediaPath, double start, double end,
                                           const QString& folder, const FrameRangeProgress& progress,
                                           double firstFrame)
{
    const GstClockTime frameZero = std::isfinite(firstFrame) && firstFrame > 0 ? toClockTime(firstFrame) : 0;
    // Minutes of work: the window would stand still.
    if (const QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread())
        return failure(ErrorKind::WrongState);
    if (!std::isfinite(start) || !std::isfinite(end) || end <= start || end <= 0.0)
        return failure(ErrorKind::InvalidArgument);
    const QFileInfo place(folder);
    if (!place.isDir())
        return failure(ErrorKind::FileNotFound, qt_error_string(place.exists() ? ENOTDIR : ENOENT));
    if (::access(QFile::encodeName(place.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return systemFailure(errno);

    gst::ensureInit();
    QByteArray uri;
    bool remote = false;
    if (const HResult hr = toUri(mediaPath, uri, remote); failed(hr))
        return failureFor(hr);
    const GstClockTime from = toClockTime(std::max(0.0, start));
    const GstClockTime to = toClockTime(end);
    RangeDecoder decoder;
    if (const HResult hr = decoder.open(uri, from, to); failed(hr))
        return failureFor(hr);

    const QString baseName = QFileInfo(mediaPath).completeBaseName();
    const QDir dir(place.absoluteFilePath());
    Encoders encoders(processorCount());
    FrameRangeOutcome outcome;
    int total = 0;
    int told = -1;
    // False once the callback asked to stop.
    const auto tell = [&] {
        const int written = encoders.written();
        if (outcome.cancelled)
            return false;
        if (written == told)
            return true;
        told = written;
        if (progress && !progress(written, std::max(total, written))) {
            outcome.cancelled = true;
            encoders.stop();
            return false;
        }
        return true;
    };

    std::optional<Error> decoding;
    qint64 lastNumber = -1;
    bool sawFrame = false;
    while (!outcome.cancelled && !encoders.failure()) {
        Decoded frame;
        const HResult hr = decoder.next(frame, TellInterval);
        if (hr == S_FALSE) {
            tell();
            continue;
        }
        if (hr == VFW_E_NOT_FOUND)
            break;
        if (failed(hr)) {
            decoding = failureFor(hr).error;
            break;
        }
        if (frame.start + Snap >= to)
            break; // frames come in order of time: the rest is past the end
        if (frame.start + Snap < from)
            continue; // before the start (the seek starts a little early)
        if (!sawFrame) {
            sawFrame = true;
            total = nominalCount(from, decoder.duration() ? std::min(to, *decoder.duration()) : to,
                                 frame.fpsN, frame.fpsD);
            told = -1;
        }
        // The nominal rate's number; without a rate, the frame's own duration's; never one
        // already given (a variable rate's frames closer than the nominal duration).
        qint64 number = lastNumber + 1;
        if (frame.fpsN > 0 && frame.fpsD > 0)
            number =
                qint64(gst_util_uint64_scale_round(frame.start > frameZero ? frame.start - frameZero : 0,
                                                   guint64(frame.fpsN), guint64(frame.fpsD) * GST_SECOND));
        else if (GST_CLOCK_TIME_IS_VALID(frame.duration) && frame.duration > 0)
            number = qint64((frame.start + frame.duration / 2) / frame.duration);
        number = std::max(number, lastNumber + 1);
        lastNumber = number;

        Job job{std::move(frame.frame), dir.filePath(frameFileName(baseName, number))};
        while (!encoders.offer(job, TellInterval))
            if (!tell())
                break;
        tell();
    }
    // The files under way are finished (a cancel or a failure begins no new one).
    while (!encoders.drained(TellInterval))
        tell();
    encoders.finish();
    outcome.written = encoders.written();
    if (const std::optional<Error> failed = encoders.failure())
        return base::Unexpected<Error>{*failed};
    if (decoding)
        return base::Unexpected<Error>{*decoding};
    if (!outcome.cancelled && progress && !progress(outcome.written, outcome.written))
        outcome.cancelled = true;
    return outcome;
}

} // namespace media
