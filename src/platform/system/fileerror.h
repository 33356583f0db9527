#pragma once

#include "platform/base/expected.h"

#include <QString>

#include <utility>

namespace sys {

// What kind of failure a file operation met. The caller that shows it makes the text, which names
// the file it asked for and may end with the system's reason.
enum class FileErrorKind
{
    CannotRead,   // an existing file could not be read
    CannotCreate, // a new file could not be made (no folder, no right to write, a folder's name)
    WriteFailed,  // it could not be written in full (a full disk, a size limit); the old file stays
    RenameFailed, // the written file could not be put in place; the old file stays
    InvalidName,  // a name or value the file cannot hold (a profile's section, key or value)
};

struct FileError
{
    FileErrorKind kind = FileErrorKind::WriteFailed;
    QString reason; // the system's words (or which name was refused), as the text's last part
};

template <typename T> using FileResult = base::Expected<T, FileError>;

inline base::Unexpected<FileError> fileFailure(FileErrorKind kind, QString reason)
{
    return base::Unexpected<FileError>{FileError{kind, std::move(reason)}};
}

} // namespace sys
