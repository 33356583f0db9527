/*
 * Runs gst_init once; concurrent callers wait until it has finished.
 */
#include "platform/media/gst_p.h"

#include <mutex>

namespace media::gst {

void ensureInit()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

} // namespace media::gst
