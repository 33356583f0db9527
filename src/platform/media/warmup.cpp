#include "platform/media/warmup.h"

#include "platform/media/gst_p.h"

#include <thread>

namespace media {

struct WarmUp::Impl
{
    std::jthread thread;
};

WarmUp::WarmUp() : d(std::make_unique<Impl>())
{
    // Warm-up thread. What an MP4/MKV/WAV open builds: source, type finding, demuxers and
    // parsers, the decoders (libav), conversion, and the sound output.
    d->thread = std::jthread([] {
        gst::ensureInit();
        for (const char* name : {"coreelements", "typefindfunctions", "playback", "isomp4", "matroska",
                                 "videoparsersbad", "audioparsers", "libav", "videoconvertscale",
                                 "audioconvert", "audioresample", "volume", "pulseaudio", "app"}) {
            // Loaded plugins stay loaded for the life of the process; the reference goes.
            const gst::ObjectPtr<GstPlugin> plugin(gst_plugin_load_by_name(name), gst::Ref::Adopt);
        }
    });
}

WarmUp::~WarmUp() = default;

} // namespace media
