/*
 * Sorts result codes into error kinds with one stateless switch; some codes share a kind, so the
 * code can't be told from the kind afterwards.
 */
#include "platform/media/errorkinds_p.h"

namespace media {

ErrorKind errorKindFor(HResult code)
{
    switch (code) {
    case E_UNEXPECTED:
        return ErrorKind::Unexpected;
    // Filter::load answers E_NOINTERFACE unless overridden, and the graph's connect answers
    // E_POINTER for a pin that is null or not a PinImpl.
    case E_NOINTERFACE:
    case E_POINTER:
        return ErrorKind::NotSupported;
    case E_INVALIDARG:
        return ErrorKind::InvalidArgument;
    case E_OUTOFMEMORY:
        return ErrorKind::OutOfMemory;
    case E_ABORT:
        return ErrorKind::Aborted;
    case E_FILE_NOT_FOUND:
        return ErrorKind::FileNotFound;
    case E_ACCESS_DENIED:
        return ErrorKind::AccessDenied;
    case VFW_E_INVALIDMEDIATYPE:
        return ErrorKind::InvalidMediaType;
    case VFW_E_NOT_CONNECTED:
        return ErrorKind::NotConnected;
    case VFW_E_NOT_FOUND:
        return ErrorKind::NotFound;
    case VFW_E_CANNOT_CONNECT:
    // A pin still linked, or with a dangling peer, ends up as the same kind as a refused pad link.
    case VFW_E_ALREADY_CONNECTED:
        return ErrorKind::CannotConnect;
    case VFW_E_CANNOT_RENDER:
        return ErrorKind::CannotRender;
    case VFW_E_WRONG_STATE:
        return ErrorKind::WrongState;
    case VFW_E_TIMEOUT:
        return ErrorKind::Timeout;
    case VFW_E_INVALID_FILE_FORMAT:
        return ErrorKind::InvalidFileFormat;
    case VFW_E_UNKNOWN_FILE_TYPE:
        return ErrorKind::UnknownFileType;
    case VFW_E_UNSUPPORTED_STREAM:
        return ErrorKind::UnsupportedStream;
    case VFW_E_NO_AUDIO_HARDWARE:
        return ErrorKind::NoAudioDevice;
    // A success code would land here too, so check the result before asking.
    default:
        return ErrorKind::Failed;
    }
}

} // namespace media
