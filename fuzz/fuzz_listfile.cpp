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
        // Ansi text is written with the UTF-8 mark (the locale's charset is UTF-8).
        const TextEncoding readsAs =
            encoded.encoding == TextEncoding::Ansi ? TextEncoding::Utf8 : encoded.encoding;
        FUZZ_CHECK(again.encoding == readsAs);
        // Text read from an 8-bit file is valid Unicode, so it never needs the fallback.
        if (codeUnitSize(list.encoding) == 1)
            FUZZ_CHECK(encoded.encoding == encoding);
    }
    return 0;
}
