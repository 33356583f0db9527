/*
 * Takes a graph's picture as a memory bitmap, checks it, flips it into a QImage and feeds that to
 * the barcode reader to tell which frame is shown.
 */
#include "graphs.h"

#include "barcode.h"
#include "platform/media/filtergraph.h"

#include <QFile>

#include <cstring>
#include <vector>

namespace mediatest {

namespace {

qint32 le32(const unsigned char* p)
{
    qint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

QImage currentImage(media::FilterGraph& graph)
{
    long size = 0;
    // The null buffer asks for the size alone; 40 bytes is just the header, so there would be no
    // pixels.
    if (media::failed(graph.getCurrentImage(&size, nullptr)) || size <= 40)
        return {};
    std::vector<unsigned char> dib(size_t(size), 0);
    if (media::failed(graph.getCurrentImage(&size, dib.data())))
        return {};
    const int width = le32(&dib[4]), height = le32(&dib[8]);
    // The size must match exactly: 320x180 needs 40 + 320 * 180 * 4 = 230440 bytes.
    if (le32(&dib[0]) != 40 || dib[14] != 32 || width <= 0 || height <= 0 ||
        40 + qint64(width) * height * 4 != size)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(height - 1 - y), &dib[40 + size_t(y) * width * 4], size_t(width) * 4);
    return image;
}

int frameShown(media::FilterGraph& graph)
{
    return readBarcode(currentImage(graph));
}

double position(media::FilterGraph& graph)
{
    return graph.currentPosition();
}

bool pulseServerRuns()
{
    return QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native"));
}

} // namespace mediatest
