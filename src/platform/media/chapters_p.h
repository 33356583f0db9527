#pragma once

#include "platform/media/player.h"

#include <QString>

#include <vector>

class QIODevice;

namespace media {

// What a file may make of its chapters, whatever it claims: more are left out, longer titles
// cut short.
constexpr int MaxChapters = 1024;
constexpr int MaxChapterTitleChars = 256;

// A title as the file names it, made fit for a menu line: control characters become spaces,
// the ends are trimmed, and it is cut to MaxChapterTitleChars (never inside a character).
QString chapterTitle(const QString& text);

// The list the player shows, from the chapters a file gave (starts and titles; an end the file
// gave is used only for the last chapter of a file whose duration is not known): starts that
// are not times of the file (negative, not finite, at or past a known duration) left out,
// sorted by start, one chapter for each start (the first the file gave), at most MaxChapters,
// each ending where the next starts and the last at `duration`.
std::vector<Chapter> tidyChapters(std::vector<Chapter> chapters, double duration);

// The chapters of an MP4 (ISO base media, QuickTime) file as ffmpeg and others write them:
// Nero's `chpl` box, else the QuickTime chapter track (a text track another track names in its
// `chap` reference). ffmpeg writes both, and leaves chapters without a title out of the track. Untidy
// (tidyChapters) and empty when there are none or it is no such file. Reads only the boxes it needs and never
// more than the sizes in the file allow, nor more than a few megabytes in all, whatever they claim.
std::vector<Chapter> readMp4Chapters(QIODevice& file);

// readMp4Chapters of a local file (a path or a file:// URL); nothing for other addresses.
std::vector<Chapter> readFileChapters(const QString& path);

} // namespace media
