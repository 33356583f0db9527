/*
 * Scans back from the end of a path for the last delimiter and cuts there; the URL test comes
 * first because it decides whether "/" counts.
 */
#include "player/pathsplit.h"

#include <QRegularExpression>

namespace {

bool hasUrlScheme(const QString& path)
{
    // Two letters at least, so that a drive letter ("D:") is not taken for a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(path).hasMatch();
}

bool isSeparator(QChar c, bool slashCounts)
{
    return c == QLatin1Char('\\') || (slashCounts && c == QLatin1Char('/'));
}

} // namespace

PathParts splitPath(const QString& path)
{
    const bool slashCounts = !hasUrlScheme(path);
    qsizetype at = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char(':') || isSeparator(c, slashCounts)) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return {QString(), path};
    const QChar delimiter = path.at(at);
    // In "D:\a.mp4" the cut is at 2, right after the colon, so the backslash stays; in
    // "D:\movies\a.mp4" it is at 9, after a letter, and is dropped.
    bool keep = delimiter == QLatin1Char(':') || at == 0;
    if (!keep && at > 0) {
        const QChar before = path.at(at - 1);
        keep = before == QLatin1Char(':') || isSeparator(before, slashCounts);
    }
    return {path.left(keep ? at + 1 : at), path.mid(at + 1)};
}
