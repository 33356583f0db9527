/*
 * Grabs one still frame of a media file and hands it to a GrabHost as a QImage, reporting progress
 * and failure as status lines. Both strategies ask for the picture twice: first with a null buffer
 * to learn its size in bytes, then with a buffer of that size, which loadDib turns into an image.
 * captureByRenderer drives a RendererFrames object, backed either by a private graph or by the
 * host's kept detector, through a fixed order: add renderer, open, cue, size, image.
 * captureByMediaDet instead walks the detector's streams until it meets a usable video stream.
 */
#include "capture/grabber.h"

#include "capture/grabtext.h"
#include "platform/media/bitmap.h"
#include "platform/media/filtergraph.h"
#include "platform/media/mediadet.h"
#include "platform/media/videowindow.h"

#include <memory>
#include <optional>

namespace capture {

using namespace media;

namespace {

// How a renderer grab reaches its frame.
class RendererFrames
{
public:
    virtual ~RendererFrames() = default;
    virtual void addRenderer() = 0;
    virtual HResult renderFile(const QString& path) = 0;
    virtual void cue(double seconds) = 0;
    virtual bool hasBasicVideo() const = 0;
    virtual HResult imageSize(long& size) = 0;
    virtual HResult image(long size, unsigned char* buffer) = 0;
};

// A private filter graph with one renderer of the chosen kind. The kinds differ in how the
// frame comes out of it:
//  VMR9  IBasicVideo::GetCurrentImage of the graph: the decoded frame, converted on request.
//  VMR7  the renderer's window composes the frame, which the pipeline converted to BGRx and
//        delivered through its mailbox, letterboxed by the aspect-ratio control: a 32-bit DIB
//        of the composed picture.
//  VIDEO the plain renderer's window, stretched, grabbed like a screen copy and handed out as
//        a 24-bit DIB, as the classic renderer's RGB24 surface.
class GraphFrames final : public RendererFrames
{
public:
    // create() can yield null, so created() has to be checked before any other method, as they
    // dereference m_graph unguarded.
    explicit GraphFrames(VideoRendererKind kind) : m_kind(kind), m_graph(FilterGraph::create()) {}
    bool created() const { return m_graph != nullptr; }

    void addRenderer() override
    {
        // A renderer that could not be created is not reported here; hasBasicVideo() turns the
        // empty pointer into a failure later, after the file has been opened and cued.
        m_renderer = VideoRenderer::create(m_kind);
        if (m_renderer)
            m_graph->addFilter(m_renderer, rendererFilterName(m_kind));
    }
    HResult renderFile(const QString& path) override { return m_graph->renderFile(path); }
    void cue(double seconds) override
    {
        // The window's automatic showing is switched off before the graph is positioned, since
        // this graph serves only to deliver a picture. A graph without a video window skips the
        // step.
        if (VideoWindow* window = m_graph->videoWindow())
            window->putAutoShow(false);
        m_graph->setCurrentPosition(seconds);
        m_graph->stopWhenReady();
    }
    // VMR9 passes even without m_renderer because its frame is read from the graph itself; the
    // other kinds dereference m_renderer in imageSize() and image().
    bool hasBasicVideo() const override { return m_kind == VideoRendererKind::Vmr9 || m_renderer; }

    // Must run before image(): for the window-based kinds it records m_native, which image() uses
    // both to size the window and to check the result.
    HResult imageSize(long& size) override
    {
        if (m_kind == VideoRendererKind::Vmr9)
            return m_graph->getCurrentImage(&size, nullptr);
        // The window paints only what the renderer holds: the same preconditions.
        long probe = 0;
        if (const HResult hr = m_renderer->getCurrentImage(&probe, nullptr); failed(hr))
            return hr;
        m_native = m_renderer->nativeVideoSize();
        // The depth must match the one passed to imageToDib in image(), or the buffer allocated
        // from this size would not fit the DIB written into it.
        const int bits = m_kind == VideoRendererKind::Vmr7 ? 32 : 24;
        size = long(dibByteCount(m_native, bits));
        return S_OK;
    }

    HResult image(long size, unsigned char* buffer) override
    {
        if (m_kind == VideoRendererKind::Vmr9)
            return m_graph->getCurrentImage(&size, buffer);
        VideoWindow* window = m_renderer->window();
        if (!window || m_native.isEmpty())
            return E_UNEXPECTED;
        // At native size the window's picture has the same pixel dimensions the buffer was
        // computed for, so no rescaling of the DIB is needed.
        window->resize(m_native);
        if (m_kind == VideoRendererKind::Vmr7) {
            m_renderer->setLetterBox(true);
            QImage picture(m_native, QImage::Format_RGB32);
            // A new QImage holds undefined pixels; filling it first leaves black wherever the
            // window paints nothing.
            picture.fill(Qt::black);
            window->render(&picture);
            imageToDib(picture, 32, buffer);
        } else {
            window->setLetterBox(false);
            const QImage picture = window->grab().toImage();
            // QWidget::grab() works in device pixels, so a 640 x 480 window at a scale of 1.5
            // gives 960 x 720. Such a picture must not reach imageToDib, as the buffer was sized
            // for m_native.
            if (picture.size() != m_native)
                return E_FAIL;
            imageToDib(picture, 24, buffer);
        }
        return S_OK;
    }

private:
    VideoRendererKind m_kind;
    std::shared_ptr<FilterGraph> m_graph;
    std::shared_ptr<VideoRenderer> m_renderer;
    QSize m_native;
};

// The host's detector, kept open on the file: the frame as IBasicVideo gives it.
class KeptFrames final : public RendererFrames
{
public:
    // Holds a reference only: the host owns the detector and must keep it alive for the whole
    // grab. The earlier open result is stored so that renderFile() can return it, sending a failed
    // open down the same path as a failed graph.
    KeptFrames(MediaDet& detector, HResult openResult) : m_detector(detector), m_openResult(openResult) {}
    void addRenderer() override {}
    HResult renderFile(const QString&) override { return m_openResult; }
    // Nothing is positioned here; the time is passed along with both GetCurrentImage calls, so
    // size and picture refer to the same moment.
    void cue(double seconds) override { m_seconds = seconds; }
    bool hasBasicVideo() const override { return true; }
    HResult imageSize(long& size) override { return m_detector.GetCurrentImage(m_seconds, &size, nullptr); }
    HResult image(long size, unsigned char* buffer) override
    {
        return m_detector.GetCurrentImage(m_seconds, &size, buffer);
    }

private:
    MediaDet& m_detector;
    HResult m_openResult;
    double m_seconds = 0;
};

// An empty reason still contributes its separating space, so the code then follows two spaces.
void failureReport(GrabHost& host, const QString& reason, HResult code)
{
    host.showStatus(statusText({QStringLiteral("キャプチャ失敗"), reason, qint64(code)}));
}

QString openFailed(const QString& path)
{
    return QStringLiteral("読み込み失敗 ") + path;
}

} // namespace

QString firstStatusText(VideoRendererKind kind)
{
    switch (kind) {
    case VideoRendererKind::Vmr9:
        return QStringLiteral("VMR9を利用してキャプチャを開始します");
    case VideoRendererKind::Vmr7:
        return QStringLiteral("VMR7を利用してキャプチャを開始します");
    // The plain renderer shares the final return with any value outside the enumeration.
    case VideoRendererKind::VideoRenderer:
        break;
    }
    return QStringLiteral("ビデオレンダラを利用してキャプチャを開始します");
}

QString rendererFilterName(VideoRendererKind kind)
{
    return kind == VideoRendererKind::Vmr9 ? QStringLiteral("VMR9") : QStringLiteral("Video Renderer");
}

// Each step returns at its first failure after reporting it, and `frames` releases the graph on
// every way out, exceptions included. The host's picture is replaced only once the new one has
// been decoded.
bool captureByRenderer(GrabHost& host, const QString& path, VideoRendererKind kind, double seconds)
{
    QString reason;
    HResult code = S_OK;

    std::unique_ptr<RendererFrames> frames;
    HResult keptOpen = S_OK;
    // A kept detector takes precedence over the graph; `kind` then affects nothing but the first
    // status line.
    if (MediaDet* kept = host.keptDetector(path, keptOpen)) {
        frames = std::make_unique<KeptFrames>(*kept, keptOpen);
    } else {
        auto graph = std::make_unique<GraphFrames>(kind);
        // Checked while the pointer still has its concrete type, because RendererFrames has no
        // created().
        if (!graph->created()) {
            failureReport(host, QStringLiteral("フィルタグラフ作成失敗"), E_FAIL);
            return false;
        }
        frames = std::move(graph);
    }

    host.showStatus(statusText({firstStatusText(kind)}));
    frames->addRenderer();
    host.showStatus(statusText({QStringLiteral("読み込みを開始します"), path}));
    code = frames->renderFile(path);
    if (failed(code)) {
        failureReport(host, openFailed(path), code);
        return false;
    }
    host.showStatus(statusText({QStringLiteral("キャプチャ位置調整"), FormatSeconds(seconds)}));
    // No waiting between cueing and asking for the image beyond what the cue itself does.
    frames->cue(seconds);
    if (!frames->hasBasicVideo()) {
        failureReport(host, QString(), code);
        return false;
    }
    long size = 0;
    code = frames->imageSize(size);
    // A size of zero or less counts as failure even with a success code, so the allocation below
    // gets a positive length.
    if (failed(code) || size <= 0) {
        failureReport(host, QStringLiteral("キャプチャサイズ取得失敗"), code);
        return false;
    }
    QByteArray dib(qsizetype(size), Qt::Uninitialized);
    host.showStatus(statusText({QStringLiteral("キャプチャ中"), qint64(size), QStringLiteral("Byte")}));
    code = frames->image(size, reinterpret_cast<unsigned char*>(dib.data()));
    if (failed(code)) {
        failureReport(host, QString(), code);
        return false;
    }
    host.showStatus(statusText({QStringLiteral("ビットマップ変換中")}));
    // loadDib throws when the reader refuses the DIB; the exception leaves this function before
    // setPicture is called, with no failure line shown.
    host.setPicture(loadDib(dib, DibSource::Renderer));
    // Releases the graph, or just the wrapper around a kept detector, before completion is
    // announced.
    frames.reset();
    host.showStatus(statusText({QStringLiteral("キャプチャ完了")}));
    return true;
}

// Failures and exceptions both end at the single report at the bottom, so callers see only the
// return value. The first usable stream decides the outcome: if its grab fails, later streams are
// not tried.
bool captureByMediaDet(GrabHost& host, const QString& path, double seconds)
{
    bool result = false;
    QString reason;
    HResult code = S_OK;
    try {
        std::unique_ptr<MediaDet> own;
        HResult keptOpen = S_OK;
        MediaDet* detector = host.keptDetector(path, keptOpen);
        if (!detector) {
            own = std::make_unique<MediaDet>();
            detector = own.get();
        }
        host.showStatus(statusText({QStringLiteral("読み込みを開始します"), path}));
        // `own` is set only when the host keeps no detector. A kept one is already open, so its
        // stored result stands in for opening the file again.
        code = own ? detector->put_Filename(path) : keptOpen;
        if (failed(code)) {
            reason = openFailed(path);
        } else {
            const long count = detector->outputStreams();
            for (long i = 0; i < count; ++i) {
                detector->put_CurrentStream(i);
                const MediaType type = detector->streamMediaType();
                // The length is tested before the bitmap header is cut out of the format block;
                // streams that are not video or carry too short a block are passed over.
                if (type.majortype != MajorType::Video || type.formattype != FormatType::VideoInfo ||
                    type.format.size() < VideoInfoHeaderSize)
                    continue;
                const std::optional<DibHeader> header =
                    parseDibHeader(type.format.mid(VideoInfoBitmapOffset));
                if (!header)
                    continue;
                const long width = header->width;
                const long height = header->height;
                long size = 0;
                // Asking with the stream's own width and height gives the frame unscaled. The same
                // values must go into the second call, since the buffer is sized from this one.
                code = detector->GetBitmapBits(seconds, &size, nullptr, width, height);
                if (failed(code)) {
                    reason = QStringLiteral("キャプチャサイズ取得失敗");
                    break;
                }
                QByteArray dib(qsizetype(size), Qt::Uninitialized);
                host.showStatus(
                    statusText({QStringLiteral("キャプチャ中"), qint64(size), QStringLiteral("Byte")}));
                if (failed(detector->GetBitmapBits(
                        seconds, &size, reinterpret_cast<unsigned char*>(dib.data()), width, height)))
                    break;
                host.showStatus(statusText({QStringLiteral("ビットマップ変換中")}));
                host.setPicture(loadDib(dib, DibSource::MediaDetector));
                result = true;
                break;
            }
        }
    } catch (...) {
        // The picture may already be set when something throws, so the result is forced to false;
        // the reason is cleared and only the code is reported.
        result = false;
        reason.clear();
    }
    if (result)
        host.showStatus(statusText({QStringLiteral("キャプチャ完了")}));
    else
        failureReport(host, reason, code);
    return result;
}

} // namespace capture
