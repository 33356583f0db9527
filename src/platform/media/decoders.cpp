#include "platform/media/decoders_p.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// Streaming or UI thread: an element was added somewhere inside the pipeline.
void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || !g_str_has_prefix(GST_OBJECT_NAME(factory), "avdec_") ||
        !g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        return;
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (klass && std::strstr(klass, "Video"))
        g_object_set(element, "max-threads", decoderThreadCount(), nullptr);
}

} // namespace

int decoderThreadCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return std::clamp(allowed, 1, 16);
}

void limitDecoderThreads(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), nullptr);
}

} // namespace media
