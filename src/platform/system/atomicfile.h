#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sys {

// Replaces the file at `path` with `bytes` through a temporary file and a rename, so a crash or a
// kill mid-write leaves either the old file or the new one; the rename is synced to disk, and
// temporary files that killed writers left beside the file are removed once they are old. Returns
// the system's reason on failure.
std::optional<QString> saveAtomically(const QString& path, const QByteArray& bytes);

} // namespace sys
