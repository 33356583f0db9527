#pragma once

#include <QString>
#include <QStringList>

namespace media {

// Subtitle files that go with a media file: in the same folder, named as the media file without
// its extension, then an optional tag such as a language ("film.srt", "film.ja.srt",
// "film.forced.ass"), with an extension of a subtitle format the player reads (srt, ass, ssa,
// vtt; any case). The plain name comes first, then the tagged ones by name.
QStringList sidecarSubtitleFiles(const QString& mediaPath);

// Whether a file name has the extension of a subtitle format the player reads.
bool isSubtitleFileName(const QString& fileName);

} // namespace media
