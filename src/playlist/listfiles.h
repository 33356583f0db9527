#pragma once

#include "platform/base/expected.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Playlists that other programs write (M3U, M3U8 and PLS files), read for the entries they name.
// Adding one to the playlist adds those entries instead of the list file itself.

enum class ListFormat
{
    M3u,  // UTF-8 when the whole file is valid UTF-8, else the locale's encoding
    M3u8, // UTF-8
    Pls,  // INI-like; encoded as M3U
};

// Bounds that keep a huge or binary file from hanging the window or flooding the list.
inline constexpr qsizetype MaxListFileBytes = 16 * 1024 * 1024;
inline constexpr int MaxListEntries = 10000;
// Longer than any path the system can open (PATH_MAX is 4096 bytes) and than any sane URL.
inline constexpr int MaxListLineLength = 8192;

// The format the file's name says (.m3u, .m3u8, .pls, in any case); nullopt for other files.
std::optional<ListFormat> listFormatOf(const QString& path);

struct ListText
{
    // The entries as written, in playing order, trimmed.
    QStringList entries;
    // An HTTP live stream's playlist (#EXT-X-TARGETDURATION, #EXT-X-STREAM-INF): its lines are
    // pieces of one stream, which the player opens through the list file itself.
    bool stream = false;
};

// The entries of a list's bytes: M3U's lines that are not comments or directives (#EXTM3U,
// #EXTINF, ...), PLS's FileN= values in the order of N (the first of a repeated N). A byte order
// mark names the encoding. Empty lines, lines longer than MaxListLineLength and lines that are
// not text (undecodable bytes, control characters) are left out; at most MaxListEntries.
ListText parseListText(QByteArrayView bytes, ListFormat format);

// Where an entry leads: a local path (a relative one against `folder`, where the list file is;
// a file:// URL as its path; a Windows-style '\' taken as '/' when only that names a file), or
// another URL as written. Nullopt for a local entry that names no existing file, names a folder,
// or names another list file (lists in lists are not followed).
std::optional<QString> resolveListEntry(const QString& entry, const QString& folder);

struct ListFileError
{
    enum class Kind
    {
        CannotRead, // `reason` says why
        TooLarge,   // over MaxListFileBytes: not read
    };
    Kind kind = Kind::CannotRead;
    QString reason;
};

struct ListFileContents
{
    // What the entries lead to (resolveListEntry), those that lead nowhere left out.
    QStringList entries;
    bool stream = false; // see ListText::stream; `entries` is then empty
};

// Reads the list file at `path` in `format` and resolves its entries against its folder.
base::Expected<ListFileContents, ListFileError> readListFile(const QString& path, ListFormat format);
