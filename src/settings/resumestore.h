#pragma once

#include "platform/system/fileerror.h"

#include <QString>

#include <optional>
#include <vector>

// Where a media file was left and what was chosen for it, to take up again when it opens next.
struct ResumePoint
{
    double position = 0.0; // seconds of stream time
    int audioTrack = -1;
    int subtitleTrack = -2; // -2 not chosen, -1 none
    int audioDelayMs = 0;
    int subtitleDelayMs = 0;

    bool operator==(const ResumePoint&) const = default;
};

// The resume points of the media files played last, kept in one file between runs. A point
// belongs to the file as it was: its path, size and modification time. A file changed since
// (replaced, re-encoded, cut) is not found, and its point is dropped. At most MaxFiles files;
// the one remembered longest ago goes first.
//
// The store file holds one line a file, the oldest first, each ended by a line break; names are
// written with their line breaks, tabs, control characters and '%' as %XX. A damaged store loses
// only what is damaged: a line that does not read whole (a cut last line too) is skipped.
class ResumeStore
{
public:
    static constexpr int MaxFiles = 300;
    // A store larger than this is read only this far (its lines past it are lost, never more).
    static constexpr qint64 MaxStoreBytes = 8 * 1024 * 1024;

    explicit ResumeStore(QString storePath);

    // Reads the store file, replacing what this store held; a missing or unreadable file is
    // an empty store.
    void load();
    // Writes the store file atomically.
    sys::FileResult<void> save() const;

    // The point of `mediaPath` when the file is still the one it was remembered for.
    std::optional<ResumePoint> find(const QString& mediaPath) const;
    // Remembers the point of `mediaPath` as the newest; nothing for a name that is no existing
    // file (a URL, a file gone) or for a point no file can have (a negative or endless position).
    void remember(const QString& mediaPath, const ResumePoint& point);
    void forget(const QString& mediaPath);

    int count() const { return int(m_entries.size()); }
    QString storePath() const { return m_path; }

private:
    struct Entry
    {
        QString path;
        qint64 size = 0;
        qint64 modifiedMs = 0; // milliseconds since the epoch, UTC
        ResumePoint point;
    };

    QString m_path;
    // Oldest first. Mutable: find() drops the entry of a file it sees changed.
    mutable std::vector<Entry> m_entries;
};
