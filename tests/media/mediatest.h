#pragma once

// Helpers shared by the media layer's tests.

#include "fixtures.h"
#include "platform/media/filtergraph.h"
#include "platform/media/videorenderer.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <cstring>
#include <vector>

namespace mediatest {

// A graph with a VMR-7 renderer that has rendered `fixture`, as the player builds it.
struct Player
{
    std::shared_ptr<media::FilterGraph> graph = media::FilterGraph::create();
    std::shared_ptr<media::VideoRenderer> renderer =
        media::VideoRenderer::create(media::VideoRendererKind::Vmr7);
    media::HResult rendered = media::E_FAIL;

    explicit Player(const QString& fixture = {})
    {
        graph->addFilter(renderer, QStringLiteral("Video Mix Renderer"));
        if (!fixture.isEmpty())
            rendered = graph->renderFile(fixturePath(fixture));
    }
};

inline qint32 le32(const unsigned char* p)
{
    qint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The graph's current image (a packed bottom-up 32-bit DIB) as a QImage; null on failure.
inline QImage currentImage(media::FilterGraph& graph)
{
    long size = 0;
    if (media::failed(graph.getCurrentImage(&size, nullptr)) || size <= 40)
        return {};
    std::vector<unsigned char> dib(size_t(size), 0);
    if (media::failed(graph.getCurrentImage(&size, dib.data())))
        return {};
    const int width = le32(&dib[4]), height = le32(&dib[8]);
    if (le32(&dib[0]) != 40 || dib[14] != 32 || width <= 0 || height <= 0 ||
        40 + qint64(width) * height * 4 != size)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(height - 1 - y), &dib[40 + size_t(y) * width * 4], size_t(width) * 4);
    return image;
}

inline double position(media::FilterGraph& graph)
{
    return graph.currentPosition();
}

inline bool pulseServerRuns()
{
    return QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native"));
}

} // namespace mediatest
