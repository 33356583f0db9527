/*
 * Forwards the public meter to a client that create() has already started, so the reading calls
 * use m_client without a null check.
 */
#include "outputmeter.h"

#include "meterclient_p.h"

namespace audio {

namespace {
// How long create() waits for the server to answer.
constexpr std::chrono::milliseconds bindTimeout{1000};
} // namespace

std::unique_ptr<OutputMeter> OutputMeter::create()
{
    auto client = std::make_unique<MeterClient>();
    if (!client->start(bindTimeout))
        return nullptr;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<OutputMeter>(new OutputMeter(std::move(client)));
}

OutputMeter::OutputMeter(std::unique_ptr<MeterClient> client) : m_client(std::move(client)) {}

// Defaulted here because unique_ptr needs the complete MeterClient to delete it; the header only
// declares it.
OutputMeter::~OutputMeter() = default;

int OutputMeter::channelCount() const
{
    return m_client->channelCount();
}

std::vector<float> OutputMeter::channelsPeakValues()
{
    return m_client->takePeaks();
}

} // namespace audio
