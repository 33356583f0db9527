/*
 * Builds and checks the framed messages of both directions. The encoders share one header writer,
 * and the decoders leave validation to checkFrame, so the rules of a frame are enforced in one
 * place. A stream reader can call checkFrame on a growing buffer to learn when a frame is whole
 * and how long it is.
 */
#include "instanceprotocol.h"

#include <QtEndian>

namespace sys::channel {

namespace {

constexpr char kMagic[4] = {'W', 'M', 'S', 'G'};

bool isKnownCommand(std::uint8_t value)
{
    return value == std::uint8_t(Command::Foreground) || value == std::uint8_t(Command::Close);
}

QByteArray encodeFrame(Command command, QByteArrayView payload)
{
    QByteArray frame;
    frame.reserve(kHeaderSize + payload.size());
    // kMagic has no terminating zero, so its length must be passed along.
    frame.append(kMagic, sizeof kMagic);
    frame.append(char(kVersion));
    frame.append(char(command));
    char length[4];
    qToBigEndian(std::uint32_t(payload.size()), length);
    frame.append(length, sizeof length);
    frame.append(payload);
    return frame;
}

} // namespace

// Works on any prefix: empty input and "WM" are Incomplete, "WX" is Invalid. Each byte is read
// only after the size shows it has arrived.
FrameCheck checkFrame(QByteArrayView stream, bool isReply)
{
    // Reject a wrong prefix as soon as it shows, without waiting for a whole header.
    for (qsizetype i = 0; i < stream.size() && i < qsizetype(sizeof kMagic); ++i) {
        if (stream[i] != kMagic[i])
            return {FrameCheck::Invalid};
    }
    if (stream.size() > 4 && std::uint8_t(stream[4]) != kVersion)
        return {FrameCheck::Invalid};
    if (stream.size() > 5 && !isKnownCommand(std::uint8_t(stream[5])))
        return {FrameCheck::Invalid};
    if (stream.size() < kHeaderSize)
        return {FrameCheck::Incomplete};
    const std::uint32_t length = qFromBigEndian<std::uint32_t>(stream.data() + 6);
    const std::uint32_t expected = isReply ? 1 : 0;
    if (length != expected)
        return {FrameCheck::Invalid};
    // Counts this frame alone: a reply takes 10 + 1 = 11 bytes, and bytes after those do not make
    // it invalid here.
    const qsizetype size = kHeaderSize + qsizetype(length);
    if (stream.size() < size)
        return {FrameCheck::Incomplete};
    if (isReply && std::uint8_t(stream[kHeaderSize]) > 1)
        return {FrameCheck::Invalid};
    return {FrameCheck::Complete, size};
}

QByteArray encodeRequest(const Request& request)
{
    return encodeFrame(request.command, {});
}

std::optional<Request> decodeRequest(QByteArrayView frame)
{
    const FrameCheck check = checkFrame(frame, false);
    if (check.status != FrameCheck::Complete || check.size != frame.size())
        return std::nullopt;
    return Request{Command(std::uint8_t(frame[5]))};
}

QByteArray encodeReply(const Reply& reply)
{
    const char answer = reply.answer ? 1 : 0;
    return encodeFrame(reply.command, QByteArrayView(&answer, 1));
}

std::optional<Reply> decodeReply(QByteArrayView frame)
{
    const FrameCheck check = checkFrame(frame, true);
    if (check.status != FrameCheck::Complete || check.size != frame.size())
        return std::nullopt;
    // checkFrame has already limited byte 5 to a known command and the answer byte to 0 or 1.
    return Reply{Command(std::uint8_t(frame[5])), frame[kHeaderSize] != 0};
}

} // namespace sys::channel
