// The MP4 chapter reader on any bytes: it never reads past what it was given, and what the player
// makes of its chapters stays within the bounds a menu can show.
#include "fuzzcheck.h"
#include "platform/media/chapters_p.h"

#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file(&bytes);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const std::vector<media::Chapter> read = media::readMp4Chapters(file);
    for (const double duration : {0.0, 60.0}) {
        const std::vector<media::Chapter> chapters = media::tidyChapters(read, duration);
        FUZZ_CHECK(chapters.size() <= size_t(media::MaxChapters));
        for (size_t i = 0; i < chapters.size(); ++i) {
            const media::Chapter& c = chapters[i];
            FUZZ_CHECK(std::isfinite(c.start) && c.start >= 0);
            FUZZ_CHECK(c.title.size() <= media::MaxChapterTitleChars);
            if (duration > 0)
                FUZZ_CHECK(c.start < duration && c.end <= duration);
            if (i > 0)
                FUZZ_CHECK(chapters[i - 1].start < c.start);
        }
    }
    return 0;
}
