#pragma once

#include <QString>

// A path split into the folder shown in the caption and the file name shown in the status bar.
struct PathParts
{
    QString folder;
    QString name;
};

// Splits at the last delimiter: a backslash or a colon, and for a local path (one without a
// URL scheme) also "/". The file name is everything after the delimiter, or the whole text
// without one. The delimiter belongs to the folder only when it is a colon, when it directly
// follows a colon or another separator, or when it is the leading "/" of the root. So
// "D:\movies\a.mp4" gives "D:\movies" + "a.mp4", "D:\a.mp4" gives "D:\" + "a.mp4",
// "/home/u/a.mp4" gives "/home/u" + "a.mp4", and "http://host/a.mp3" gives "http:" +
// "//host/a.mp3".
PathParts splitPath(const QString& path);
