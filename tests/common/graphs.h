#pragma once

// What a media graph shows and where it stands, read through its own interfaces.

#include <QImage>

namespace media {
class FilterGraph;
}

namespace mediatest {

// The graph's current image (a packed bottom-up 32-bit DIB) as a QImage; null on failure.
QImage currentImage(media::FilterGraph& graph);

// The frame number in the barcode of the graph's current image, or -1.
int frameShown(media::FilterGraph& graph);

// The graph's position in seconds, or -1.
double position(media::FilterGraph& graph);

// True when the test environment's sound server (scripts/test-env.sh) is there.
bool pulseServerRuns();

} // namespace mediatest
