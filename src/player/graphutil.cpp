#include "player/graphutil.h"

#include "platform/media/devices.h"

using namespace media;

void StopAndDisconnectGraph(std::shared_ptr<FilterGraph> graph)
{
    if (!graph)
        return;
    graph->stop();
    for (const auto& filter : graph->enumFilters())
        DisconnectFilterPins(filter);
}

void DisconnectFilterPins(std::shared_ptr<Filter> filter)
{
    std::vector<std::shared_ptr<Pin>> pins;
    if (!filter || failed(filter->enumPins(pins)))
        return;
    for (const auto& pin : pins) {
        std::shared_ptr<Pin> peer;
        if (succeeded(pin->connectedTo(peer)) && peer)
            peer->disconnect();
        pin->disconnect();
    }
}

HResult FindFreePin(std::shared_ptr<Filter> filter, PinDirection direction, std::shared_ptr<Pin>& pin)
{
    pin.reset();
    if (!filter)
        return E_POINTER;
    std::vector<std::shared_ptr<Pin>> pins;
    if (const HResult hr = filter->enumPins(pins); failed(hr))
        return hr;
    for (const auto& candidate : pins) {
        if (candidate->direction() != direction)
            continue;
        std::shared_ptr<Pin> peer;
        if (failed(candidate->connectedTo(peer))) {
            pin = candidate;
            return S_OK;
        }
    }
    return E_FAIL;
}

HResult ConnectPinToFilter(std::shared_ptr<FilterGraph> graph, std::shared_ptr<Pin> output,
                           std::shared_ptr<Filter> destination)
{
    if (!graph || !output || !destination)
        return E_POINTER;
    if (output->direction() != PinDirection::Output)
        return E_FAIL;
    std::shared_ptr<Pin> input;
    if (const HResult hr = FindFreePin(destination, PinDirection::Input, input); failed(hr))
        return hr;
    return graph->connect(output, input);
}

HResult ConnectFilterToFilter(std::shared_ptr<FilterGraph> graph, std::shared_ptr<Filter> source,
                              std::shared_ptr<Filter> destination)
{
    if (!graph || !source || !destination)
        return E_POINTER;
    std::shared_ptr<Pin> output;
    if (const HResult hr = FindFreePin(source, PinDirection::Output, output); failed(hr))
        return hr;
    return ConnectPinToFilter(graph, output, destination);
}

HResult FindDeviceFilter(std::shared_ptr<Filter>& filter, const QUuid& category, const QString& name)
{
    std::vector<std::unique_ptr<DeviceMoniker>> monikers;
    const HResult hr = DeviceEnumerator::createClassEnumerator(category, monikers);
    if (hr != S_OK)
        return hr;
    const QString wanted = name.toUpper();
    for (const auto& moniker : monikers) {
        const QString friendly = moniker->friendlyName().value_or(QString());
        if (friendly.toUpper() == wanted) {
            filter.reset();
            return moniker->bindToObject(filter);
        }
    }
    return E_FAIL;
}
