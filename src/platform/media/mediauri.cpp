#include "platform/media/mediauri_p.h"

#include "platform/media/gst_p.h"

#include <QFile>
#include <QFileInfo>

namespace media {

HResult toUri(const QString& path, QByteArray& uri, bool& remote)
{
    if (path.isEmpty())
        return E_INVALIDARG;
    if (path.contains(QLatin1String("://"))) {
        uri = path.toUtf8();
        remote = !path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
        return S_OK;
    }
    const QFileInfo info(path);
    if (!info.exists())
        return E_FILE_NOT_FOUND;
    // Only regular files: opening a FIFO without a writer blocks, on the thread that builds the
    // graph, until one comes; sockets and devices are no media files either.
    if (!info.isFile() || !info.isReadable())
        return E_ACCESS_DENIED;
    GError* raw = nullptr;
    const gst::CharPtr converted(
        gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), &raw));
    const gst::ErrorPtr error(raw);
    if (!converted)
        return E_INVALIDARG;
    uri = converted.get();
    remote = false;
    return S_OK;
}

} // namespace media
