#pragma once

#include "platform/media/filter.h"

namespace media {

// The fallback source ("WM ASF Reader"). Until load() it has no pins; load() opens the
// file (bounded wait) and exposes one output pin per audio stream of the file. It never
// exposes video.
std::shared_ptr<Filter> createAsfReader();

} // namespace media
