// The single-instance frame checker and decoders on any byte stream, as either side reads it.
#include "fuzzcheck.h"
#include "platform/system/instanceprotocol.h"

#include <cstddef>
#include <cstdint>

using namespace sys::channel;

namespace {

void checkStream(QByteArrayView stream, bool isReply)
{
    const FrameCheck check = checkFrame(stream, isReply);
    switch (check.status) {
    case FrameCheck::Incomplete:
        // A reader waits for more only while a frame could still fit.
        FUZZ_CHECK(stream.size() < kMaxFrameSize);
        break;
    case FrameCheck::Invalid:
        FUZZ_CHECK(!(isReply ? decodeReply(stream).has_value() : decodeRequest(stream).has_value()));
        break;
    case FrameCheck::Complete: {
        FUZZ_CHECK(check.size >= kHeaderSize && check.size <= kMaxFrameSize && check.size <= stream.size());
        const QByteArrayView frame = stream.first(check.size);
        if (isReply) {
            const std::optional<Reply> reply = decodeReply(frame);
            FUZZ_CHECK(reply.has_value());
            FUZZ_CHECK(encodeReply(*reply) == frame);
        } else {
            const std::optional<Request> request = decodeRequest(frame);
            FUZZ_CHECK(request.has_value());
            FUZZ_CHECK(encodeRequest(*request) == frame);
        }
        // Trailing bytes are the next frame's, never part of this one.
        if (stream.size() > check.size)
            FUZZ_CHECK(!(isReply ? decodeReply(stream).has_value() : decodeRequest(stream).has_value()));
        break;
    }
    }

    // Bytes arrive in pieces: a verdict reached on a prefix must hold for the whole stream.
    for (qsizetype n = 0; n < stream.size() && n <= kMaxFrameSize; ++n) {
        const FrameCheck early = checkFrame(stream.first(n), isReply);
        if (early.status == FrameCheck::Incomplete)
            continue;
        FUZZ_CHECK(early.status == check.status && early.size == check.size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView stream(reinterpret_cast<const char*>(data), qsizetype(size));
    checkStream(stream, false);
    checkStream(stream, true);
    return 0;
}
