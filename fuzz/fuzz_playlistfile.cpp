// Other programs' playlists on any bytes, in each format: what comes out is a bounded list of
// single-line names, and each leads to a whole local path or stays the URL it was.
//
// Input: the first byte chooses the format (M3U, M3U8, PLS), the rest is the list file.
#include "fuzzcheck.h"
#include "playlist/listfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const ListFormat format = data[0] % 3 == 0   ? ListFormat::M3u
                              : data[0] % 3 == 1 ? ListFormat::M3u8
                                                 : ListFormat::Pls;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const ListText list = parseListText(bytes, format);
    FUZZ_CHECK(list.entries.size() <= MaxListEntries);
    FUZZ_CHECK(!list.stream || list.entries.isEmpty());
    for (const QString& entry : list.entries) {
        FUZZ_CHECK(!entry.isEmpty() && entry.size() <= MaxListLineLength && entry == entry.trimmed());
        for (const QChar c : entry)
            FUZZ_CHECK(c.unicode() >= 0x20 || c == u'\t');
        // A folder that is not there: only URLs lead anywhere from it.
        if (const std::optional<QString> where =
                resolveListEntry(entry, QStringLiteral("/nonexistent-kinovue-fuzz")))
            FUZZ_CHECK(*where == entry && where->contains(QLatin1String("://")) &&
                       !where->startsWith(QLatin1String("file:"), Qt::CaseInsensitive));
    }
    return 0;
}
