/*
 * Turns a GStreamer error into an HRESULT by looking first at its domain and then at its code. A
 * missing error, an unlisted code or any other domain ends as E_FAIL.
 */
#include "platform/media/errors_p.h"

namespace media {

HResult hresultFromError(const GError* error, bool fromAudioSink)
{
    if (!error)
        return E_FAIL;
    if (error->domain == GST_RESOURCE_ERROR) {
        // Tested before the switch because the code says nothing more for an audio sink: NOT_FOUND
        // would otherwise come back as E_FILE_NOT_FOUND. The flag has no effect on stream or core
        // errors.
        if (fromAudioSink)
            return VFW_E_NO_AUDIO_HARDWARE;
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
            return E_FILE_NOT_FOUND;
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
            return E_ACCESS_DENIED;
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
            return E_OUTOFMEMORY;
        default:
            return E_FAIL;
        }
    }
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
            return VFW_E_UNKNOWN_FILE_TYPE;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
        case GST_STREAM_ERROR_FORMAT:
            return VFW_E_UNSUPPORTED_STREAM;
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DECRYPT:
        case GST_STREAM_ERROR_DECRYPT_NOKEY:
            return VFW_E_INVALID_FILE_FORMAT;
        default:
            return E_FAIL;
        }
    }
    // Codes are unique only within their domain, so the domain has to be compared as well.
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return VFW_E_UNSUPPORTED_STREAM;
    return E_FAIL;
}

} // namespace media
