#include "platform/media/stills.h"

#include "platform/media/bitmap.h"
#include "platform/media/dibfile_p.h"
#include "platform/media/errorkinds_p.h"
#include "platform/media/filtergraph.h"
#include "platform/media/probe_p.h"
#include "platform/media/videorenderer.h"
#include "platform/media/videowindow.h"

#include <memory>
#include <new>

namespace media {

namespace {

// How a grab reaches its frame as a packed DIB.
class StillFrames
{
public:
    virtual ~StillFrames() = default;
    virtual HResult imageSize(qint64& size) = 0;
    virtual HResult image(QByteArray& dib) = 0;
};

VideoRendererKind rendererKind(StillMode mode)
{
    return mode == StillMode::Decoded    ? VideoRendererKind::Vmr9
           : mode == StillMode::Composed ? VideoRendererKind::Vmr7
                                         : VideoRendererKind::VideoRenderer;
}

// A private filter graph with one renderer of the mode's kind. The modes differ in how the
// frame comes out of it:
//  Decoded   the graph's current image: the decoded frame, converted on request.
//  Composed  the renderer's window composes the frame, which the pipeline converted to BGRx and
//            delivered through its mailbox, letterboxed by the aspect-ratio control: a 32-bit
//            DIB of the composed picture.
//  Window    the plain renderer's window, stretched, grabbed like a screen copy and handed out
//            as a 24-bit DIB, as the classic renderer's RGB24 surface.
class GraphFrames final : public StillFrames
{
public:
    explicit GraphFrames(StillMode mode) : m_mode(mode), m_graph(FilterGraph::create()) {}
    bool created() const { return m_graph != nullptr; }

    void addRenderer()
    {
        const VideoRendererKind kind = rendererKind(m_mode);
        m_renderer = VideoRenderer::create(kind);
        if (m_renderer)
            m_graph->addFilter(m_renderer, kind == VideoRendererKind::Vmr9
                                               ? QStringLiteral("VMR9")
                                               : QStringLiteral("Video Renderer"));
    }
    HResult renderFile(const QString& path) { return m_graph->renderFile(path); }
    void cue(double seconds)
    {
        if (VideoWindow* window = m_graph->videoWindow())
            window->putAutoShow(false);
        m_graph->seek(seconds);
        m_graph->stopWhenReady();
    }
    // Decoded asks the graph, which has a renderer whether or not ours could be made.
    bool hasPicture() const { return m_mode == StillMode::Decoded || m_renderer; }

    HResult imageSize(qint64& size) override
    {
        if (m_mode == StillMode::Decoded) {
            long bytes = 0;
            const HResult hr = m_graph->getCurrentImage(&bytes, nullptr);
            size = bytes;
            return hr;
        }
        // The window paints only what the renderer holds: the same preconditions.
        long probe = 0;
        if (const HResult hr = m_renderer->getCurrentImage(&probe, nullptr); failed(hr))
            return hr;
        m_native = m_renderer->nativeVideoSize();
        size = dibByteCount(m_native, m_mode == StillMode::Composed ? 32 : 24);
        return S_OK;
    }

    HResult image(QByteArray& dib) override
    {
        auto* buffer = reinterpret_cast<unsigned char*>(dib.data());
        if (m_mode == StillMode::Decoded) {
            long size = long(dib.size());
            return m_graph->getCurrentImage(&size, buffer);
        }
        VideoWindow* window = m_renderer->window();
        if (!window || m_native.isEmpty())
            return E_UNEXPECTED;
        window->resize(m_native);
        if (m_mode == StillMode::Composed) {
            m_renderer->setLetterBox(true);
            QImage picture(m_native, QImage::Format_RGB32);
            picture.fill(Qt::black);
            window->render(&picture);
            imageToDib(picture, 32, buffer);
        } else {
            window->setLetterBox(false);
            const QImage picture = window->grab().toImage();
            if (picture.size() != m_native)
                return E_FAIL;
            imageToDib(picture, 24, buffer);
        }
        return S_OK;
    }

private:
    StillMode m_mode;
    std::shared_ptr<FilterGraph> m_graph;
    std::shared_ptr<VideoRenderer> m_renderer;
    QSize m_native;
};

// A probe's decoded frame at its native size, 32-bit: the renderer modes on a kept probe.
class NativeFrames final : public StillFrames
{
public:
    NativeFrames(MediaProbe::Private& probe, double seconds) : m_probe(probe), m_seconds(seconds) {}
    HResult imageSize(qint64& size) override { return m_probe.nativeDibBytes(m_seconds, size); }
    HResult image(QByteArray& dib) override { return m_probe.writeNativeDib(m_seconds, dib); }

private:
    MediaProbe::Private& m_probe;
    double m_seconds;
};

// A probe's frame at the stream's stored size, 24-bit.
class ScaledFrames final : public StillFrames
{
public:
    ScaledFrames(MediaProbe::Private& probe, double seconds, QSize size)
        : m_probe(probe), m_seconds(seconds), m_size(size)
    {}
    HResult imageSize(qint64& size) override { return m_probe.scaledDibBytes(m_size, size); }
    HResult image(QByteArray& dib) override { return m_probe.writeScaledDib(m_seconds, m_size, dib); }

private:
    MediaProbe::Private& m_probe;
    double m_seconds;
    QSize m_size;
};

// The steps every mode ends with: the size, the room, the copy and the image.
Result<QImage> copyOut(StillFrames& frames, DibSource source, const StillProgress& progress)
{
    progress(StillStep::Sizing, 0);
    qint64 size = 0;
    if (const HResult hr = frames.imageSize(size); failed(hr))
        return failureFor(hr);
    if (size <= 0)
        return failure(ErrorKind::Unexpected, QStringLiteral("the picture has no bytes"));
    progress(StillStep::Allocating, 0);
    QByteArray dib;
    try {
        dib = QByteArray(qsizetype(size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return failure(ErrorKind::OutOfMemory);
    }
    progress(StillStep::Copying, size);
    if (const HResult hr = frames.image(dib); failed(hr))
        return failureFor(hr);
    progress(StillStep::Converting, 0);
    std::optional<QImage> image = readDib(dib, source);
    if (!image)
        return failure(ErrorKind::Failed, QStringLiteral("the bitmap reader refused the picture"));
    return std::move(*image);
}

Result<QImage> detectorStill(MediaProbe& probe, double seconds, const StillProgress& progress)
{
    progress(StillStep::Choosing, 0);
    const ProbeStream* chosen = nullptr;
    for (const ProbeStream& s : probe.streams())
        if (s.plainVideo()) {
            chosen = &s;
            break;
        }
    if (!chosen)
        return failure(ErrorKind::InvalidMediaType, QStringLiteral("no progressive square-pixel video"));
    ScaledFrames frames(ProbeAccess::of(probe), seconds, chosen->size);
    return copyOut(frames, DibSource::MediaDetector, progress);
}

} // namespace

Result<QImage> grabStill(const QString& path, StillMode mode, double seconds, const StillProgress& progress)
{
    if (mode == StillMode::Detector) {
        MediaProbe probe;
        progress(StillStep::Opening, 0);
        if (Result<void> opened = probe.open(path); !opened)
            return base::Unexpected<Error>{opened.error()};
        return detectorStill(probe, seconds, progress);
    }
    progress(StillStep::Preparing, 0);
    GraphFrames frames(mode);
    if (!frames.created())
        return failure(ErrorKind::Failed, QStringLiteral("no filter graph"));
    progress(StillStep::Starting, 0);
    frames.addRenderer();
    progress(StillStep::Opening, 0);
    if (const HResult hr = frames.renderFile(path); failed(hr))
        return failureFor(hr);
    progress(StillStep::Cueing, 0);
    // No waiting between cueing and asking for the image beyond what the cue itself does.
    frames.cue(seconds);
    if (!frames.hasPicture())
        return failure(ErrorKind::NotSupported, QStringLiteral("no video renderer"));
    // The graph goes with `frames` before the image is handed out.
    return copyOut(frames, DibSource::Renderer, progress);
}

Result<QImage> grabStill(MediaProbe& probe, StillMode mode, double seconds, const StillProgress& progress)
{
    if (mode != StillMode::Detector)
        progress(StillStep::Starting, 0);
    progress(StillStep::Opening, 0);
    if (const Result<void>& opened = probe.openResult(); !opened)
        return base::Unexpected<Error>{opened.error()};
    if (mode == StillMode::Detector)
        return detectorStill(probe, seconds, progress);
    progress(StillStep::Cueing, 0);
    NativeFrames frames(ProbeAccess::of(probe), seconds);
    return copyOut(frames, DibSource::Renderer, progress);
}

} // namespace media
