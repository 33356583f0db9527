// The hand-over record: a record built from a path reads back as that path, and a received
// record of any byte count within its buffer reads without going outside it.
#include "app/handover.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first four bytes are the record's dwData/cbData choice, the rest its UTF-16 buffer.
    std::uint32_t claimed = 0;
    const std::size_t head = size < sizeof claimed ? size : sizeof claimed;
    std::memcpy(&claimed, data, head);
    std::vector<char16_t> buffer((size - head) / 2);
    if (!buffer.empty())
        std::memcpy(buffer.data(), data + head, buffer.size() * 2);

    const QString path = QStringView(buffer.data(), qsizetype(buffer.size())).toString();
    const HandOverData made = makeHandOverData(path);
    const std::optional<QString> text = handOverText(made);
    if (path.isEmpty())
        FUZZ_CHECK(!text.has_value());
    else
        FUZZ_CHECK(text == path);

    // A received record: any byte count up to the buffer's size, odd counts included.
    const std::uint32_t bytes = std::uint32_t(buffer.size() * 2);
    HandOverData received;
    received.dwData = claimed;
    received.cbData = bytes == 0 ? 0 : claimed % (bytes + 1);
    received.lpData = buffer.empty() ? nullptr : buffer.data();
    if (const std::optional<QString> got = handOverText(received)) {
        FUZZ_CHECK(!got->isEmpty() && got->size() * 2 + 2 <= qsizetype(received.cbData));
        FUZZ_CHECK(*got == path.first(got->size()));
    }
    return 0;
}
