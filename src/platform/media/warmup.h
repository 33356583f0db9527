#pragma once

#include <memory>

namespace media {

// Loads the media framework and the plugins that ordinary files need on a thread of its own, so
// that the first open does not pay for loading the decoders' libraries (tens of them, with their
// symbol relocation) on the way to its first frame. Meant to overlap with building the windows.
// The destructor waits for the thread.
class WarmUp
{
public:
    WarmUp();
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
