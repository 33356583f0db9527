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

// Why saveFileAtomically failed, and at which step.
struct SaveError
{
    enum class Step
    {
        Create, // the new file could not be made (no folder, no right to write, a folder's name)
        Write,  // it could not be written in full or put in place; the old file is untouched
    };
    Step step;
    QString reason; // the system's
};

// saveAtomically, for callers that tell the user whether the file could be made at all.
std::optional<SaveError> saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace sys
