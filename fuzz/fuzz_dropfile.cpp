// Dropped data as a file manager or any other program may send it: the paths taken from it.
//
// Input: format NUL data NUL format NUL data ... (a format with no data after it gets none).
#include "fuzzcheck.h"
#include "playlist/dropfile.h"

#include <QMimeData>
#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QMimeData mime;
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString format = QString::fromUtf8(parts[i]);
        if (format.isEmpty())
            continue;
        mime.setData(format, i + 1 < parts.size() ? parts[i + 1] : QByteArray());
    }

    // Every path names a file by itself: absolute, and nothing the system would cut short.
    const QStringList paths = droppedFilePaths(&mime);
    FUZZ_CHECK(paths.size() <= mime.urls().size());
    for (const QString& path : paths)
        FUZZ_CHECK(path.startsWith(u'/') && !path.contains(QChar(0)));
    FUZZ_CHECK(droppedFilePaths(nullptr).isEmpty());
    return 0;
}
