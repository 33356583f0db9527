#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The record the hand-over message carries, laid out as a copy-data record: the byte count
// covers the UTF-16 text and its terminating NUL. It only ever travels inside one process.
struct HandOverData
{
    std::uint32_t dwData = 0;
    std::uint32_t cbData = 0;
    const char16_t* lpData = nullptr;
};

// Points a record at `path`, which must outlive it (and stay NUL-terminated, as QString is).
HandOverData makeHandOverData(const QString& path);

// The path a received record carries; nullopt when it carries none (cbData 0, or no text).
std::optional<QString> handOverText(const HandOverData& data);
