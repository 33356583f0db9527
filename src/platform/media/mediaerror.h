#pragma once

#include "platform/base/expected.h"

#include <QString>

namespace media {

// What kind of failure a media operation met. Callers decide what to show for each; the capture
// window's status line shows each kind as the number people can look up (capture/grabtext.h).
enum class ErrorKind
{
    Failed,       // no more specific reason
    Unexpected,   // asked at a moment it cannot answer (no frame has arrived yet)
    NotSupported, // the object has no such facility (no picture to grab)
    InvalidArgument,
    OutOfMemory,
    Aborted,
    FileNotFound,
    AccessDenied,
    InvalidMediaType,
    NotConnected, // no picture stream reached the renderer
    NotFound,
    CannotConnect,
    CannotRender, // no stream of the file could be played
    WrongState,
    Timeout,           // the source did not answer in time
    InvalidFileFormat, // the file is damaged or cut off
    UnknownFileType,
    UnsupportedStream, // no decoder for a stream
    NoAudioDevice,     // no sound server or output
};

struct Error
{
    ErrorKind kind = ErrorKind::Failed;
    QString detail; // what the engine said, for logs and details; not a user-facing text
};

template <typename T> using Result = base::Expected<T, Error>;

inline base::Unexpected<Error> failure(ErrorKind kind, QString detail = {})
{
    return base::Unexpected<Error>{Error{kind, std::move(detail)}};
}

} // namespace media
