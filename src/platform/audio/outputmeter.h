#pragma once

#include <memory>
#include <vector>

namespace audio {

class MeterClient;

// Peak meter of the default output device: everything it plays, this program's sound and other
// programs' alike. Read it from one thread (the UI thread); the sound server is watched on a
// thread of its own, which only records peaks.
class OutputMeter
{
public:
    // Binds to the default sink as it is now (its monitor). Null when no server or no sink answers
    // within about a second; never waits longer. If the server later goes away the meter reads
    // zeros, and binds again to the default sink when a server comes back.
    static std::unique_ptr<OutputMeter> create();
    ~OutputMeter();
    OutputMeter(const OutputMeter&) = delete;
    OutputMeter& operator=(const OutputMeter&) = delete;

    // Channels of the bound sink (GetMeteringChannelCount).
    int channelCount() const;
    // Per-channel peaks, linear 0..1, the maximum since the previous call; then cleared
    // (GetChannelsPeakValues). One value per channel, in the sink's channel order.
    std::vector<float> channelsPeakValues();

private:
    explicit OutputMeter(std::unique_ptr<MeterClient> client);

    std::unique_ptr<MeterClient> m_client;
};

} // namespace audio
