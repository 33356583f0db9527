#pragma once

#include "platform/system/instanceprotocol.h"

#include <QByteArray>

#include <vector>

// Hand-made channel frames, good and bad, shared by the protocol and the channel tests.

inline QByteArray frameHeader(const char* magic, int version, int command, quint32 length)
{
    QByteArray frame(magic, 4);
    frame.append(char(version));
    frame.append(char(command));
    frame.append(char(length >> 24))
        .append(char(length >> 16))
        .append(char(length >> 8))
        .append(char(length));
    return frame;
}

struct FrameRow
{
    const char* name;
    QByteArray bytes;
    sys::channel::FrameCheck::Status status; // of the bytes as the start of a request stream
    int command;                             // decoded as one whole frame, 0 when refused
};

inline std::vector<FrameRow> frameRows()
{
    using sys::channel::FrameCheck;
    const QByteArray foreground = sys::channel::encodeRequest({sys::channel::Command::Foreground});
    const QByteArray close = sys::channel::encodeRequest({sys::channel::Command::Close});
    return {
        {"foreground", foreground, FrameCheck::Complete, 1},
        {"close", close, FrameCheck::Complete, 2},
        {"empty", {}, FrameCheck::Incomplete, 0},
        {"half header", close.first(7), FrameCheck::Incomplete, 0},
        {"wrong first byte", "X", FrameCheck::Invalid, 0},
        {"http", "GET / HTTP/1.0\r\n\r\n", FrameCheck::Invalid, 0},
        {"version 0", frameHeader("WMSG", 0, 1, 0), FrameCheck::Invalid, 0},
        {"version 2", frameHeader("WMSG", 2, 1, 0), FrameCheck::Invalid, 0},
        {"command 0", frameHeader("WMSG", 1, 0, 0), FrameCheck::Invalid, 0},
        {"command 3", frameHeader("WMSG", 1, 3, 0), FrameCheck::Invalid, 0},
        {"payload on a request", frameHeader("WMSG", 1, 2, 1) + '\x01', FrameCheck::Invalid, 0},
        {"oversized", frameHeader("WMSG", 1, 1, 0xFFFFFFFF), FrameCheck::Invalid, 0},
        // The stream sees one whole frame; as a single frame the trailing byte is refused.
        {"trailing byte", foreground + 'x', FrameCheck::Complete, 0},
    };
}
