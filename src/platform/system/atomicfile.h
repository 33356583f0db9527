#pragma once

#include "fileerror.h"

#include <QByteArray>
#include <QString>

namespace sys {

// Replaces the file at `path` with `bytes` through a temporary file and a rename, so a crash or a
// kill mid-write leaves either the old file or the new one; the rename is synced to disk, and
// temporary files that killed writers left beside the file are removed once they are old. Fails
// CannotCreate when the new file cannot be made at all, WriteFailed or RenameFailed when it cannot
// be written in full or put in place (the old file then untouched), with the system's reason.
FileResult<void> saveAtomically(const QString& path, const QByteArray& bytes);

} // namespace sys
