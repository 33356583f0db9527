#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Frames exchanged between a second start and the running instance's window.
//
// A frame is a 10-byte header followed by its payload:
//   magic "WMSG" | version (1 byte) | command (1 byte) | payload length (4 bytes, big endian)
// Requests of the known commands carry no payload; a reply carries one byte, the answer (0 or 1).
// A length other than that is refused from the header alone, so no frame is ever longer than
// kMaxFrameSize and nothing is buffered for a bogus length.
namespace sys::channel {

enum class Command : std::uint8_t
{
    Foreground = 1, // raise and activate the window
    Close = 2,      // ask the window to close; the answer is whether it agreed
};

struct Request
{
    Command command;
    friend bool operator==(const Request&, const Request&) = default;
};

struct Reply
{
    Command command;
    bool answer;
    friend bool operator==(const Reply&, const Reply&) = default;
};

inline constexpr std::uint8_t kVersion = 1;
inline constexpr qsizetype kHeaderSize = 10;
inline constexpr qsizetype kMaxFrameSize = kHeaderSize + 1;

// How much of a byte stream the next frame takes.
struct FrameCheck
{
    enum Status
    {
        Incomplete, // a valid start; more bytes needed
        Invalid,    // wrong magic or version, unknown command, bad or oversized length
        Complete,   // `size` bytes form one frame
    };
    Status status;
    qsizetype size = 0;
};

// Checks the start of `stream` for a request (isReply false) or a reply frame.
FrameCheck checkFrame(QByteArrayView stream, bool isReply);

QByteArray encodeRequest(const Request& request);
// Decodes exactly one whole request frame; anything else, trailing bytes included, gives nullopt.
std::optional<Request> decodeRequest(QByteArrayView frame);

QByteArray encodeReply(const Reply& reply);
std::optional<Reply> decodeReply(QByteArrayView frame);

} // namespace sys::channel
