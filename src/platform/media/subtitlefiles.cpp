/*
 * Finds the subtitle files beside a media file by comparing names in its folder; no file is
 * opened, so extension and name alone decide.
 */
#include "platform/media/subtitlefiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace media {

bool isSubtitleFileName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == u"srt" || suffix == u"ass" || suffix == u"ssa" || suffix == u"vtt";
}

QStringList sidecarSubtitleFiles(const QString& mediaPath)
{
    const QFileInfo media(mediaPath);
    if (media.fileName().isEmpty() || !media.dir().exists())
        return {};
    const QString base = media.completeBaseName();
    QStringList plain, tagged;
    const QStringList names = media.dir().entryList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name == media.fileName() || !isSubtitleFileName(name) || !name.startsWith(base))
            continue;
        // What is left after the base name: ".srt" or ".tag.srt".
        const QString rest = name.mid(base.size());
        // The base name must end at a dot: beside "film.mkv", "film2.srt" leaves "2.srt" and is
        // passed over.
        if (!rest.startsWith(QLatin1Char('.')))
            continue;
        // "ja" for "film.ja.srt". Empty for "film..srt", which then goes into neither list.
        const QString middle = QFileInfo(rest.mid(1)).completeBaseName();
        const QString path = media.dir().filePath(name);
        if (!rest.mid(1).contains(QLatin1Char('.')))
            plain.append(path);
        else if (!middle.isEmpty())
            tagged.append(path);
    }
    // Both lists keep the folder listing's name order.
    return plain + tagged;
}

} // namespace media
