// The list-file decoder on any bytes. Whatever it reads must come back unchanged after writing it
// in any encoding, since the playlist saves what it loaded.
#include "fuzzcheck.h"
#include "platform/system/listfile.h"

#include <cstddef>
#include <cstdint>

using sys::TextEncoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const sys::DecodedList list = sys::decodeList(bytes);
    for (const QString& line : list.lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

    for (const TextEncoding encoding :
         {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const sys::EncodedList encoded = sys::encodeList(list.lines, encoding);
        const sys::DecodedList again = sys::decodeList(encoded.bytes);
        FUZZ_CHECK(again.lines == list.lines);
        // Each encoding reads back as itself (Ansi is plain UTF-8 without a mark).
        FUZZ_CHECK(again.encoding == encoded.encoding);
        // Text read from an 8-bit file is valid Unicode, so it never needs the fallback; only Ansi
        // text that begins with U+FEFF takes UTF-8's mark, or it would read back as a mark.
        const bool leadingMark = !list.lines.isEmpty() && list.lines.first().startsWith(QChar(0xFEFF));
        if (codeUnitSize(list.encoding) == 1)
            FUZZ_CHECK(encoded.encoding == encoding || (encoding == TextEncoding::Ansi && leadingMark &&
                                                        encoded.encoding == TextEncoding::Utf8));
    }
    return 0;
}
