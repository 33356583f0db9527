/*
 * Takes a graph apart and joins filters pin by pin. For joining, ConnectFilterToFilter picks the
 * source's output and passes it to ConnectPinToFilter, which picks the destination's input and
 * lets the graph connect the two. For teardown, the graph is stopped first and then each filter's
 * pins are disconnected. FindDeviceFilter stands apart and supplies a filter by device name.
 */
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
    if (!filter)
        return;
    for (const auto& pin : filter->enumPins()) {
        // The peer is looked up while this pin is still connected, since it is the only way here
        // to reach the other end.
        if (const std::shared_ptr<Pin> peer = pin->connectedTo())
            peer->disconnect();
        pin->disconnect();
    }
}

std::shared_ptr<Pin> FindFreePin(const std::shared_ptr<Filter>& filter, PinDirection direction)
{
    // The filter must not be null; both callers here check theirs first.
    for (const auto& candidate : filter->enumPins())
        if (candidate->direction() == direction && !candidate->connectedTo())
            return candidate;
    return nullptr;
}

HResult ConnectPinToFilter(std::shared_ptr<FilterGraph> graph, std::shared_ptr<Pin> output,
                           std::shared_ptr<Filter> destination)
{
    // E_POINTER means a null argument, E_FAIL below that the pins do not fit or none is free.
    if (!graph || !output || !destination)
        return E_POINTER;
    if (output->direction() != PinDirection::Output)
        return E_FAIL;
    const std::shared_ptr<Pin> input = FindFreePin(destination, PinDirection::Input);
    return input ? graph->connect(output, input) : E_FAIL;
}

HResult ConnectFilterToFilter(std::shared_ptr<FilterGraph> graph, std::shared_ptr<Filter> source,
                              std::shared_ptr<Filter> destination)
{
    if (!graph || !source || !destination)
        return E_POINTER;
    const std::shared_ptr<Pin> output = FindFreePin(source, PinDirection::Output);
    return output ? ConnectPinToFilter(graph, output, destination) : E_FAIL;
}

HResult FindDeviceFilter(std::shared_ptr<Filter>& filter, const QUuid& category, const QString& name)
{
    std::vector<DeviceMoniker> monikers;
    const HResult hr = DeviceEnumerator::createClassEnumerator(category, monikers);
    // S_FALSE is a success code, so a caller testing only for failure must also check that it got
    // a filter.
    if (hr != S_OK)
        return hr;
    const QString wanted = name.toUpper();
    for (const auto& moniker : monikers) {
        if (moniker.friendlyName().toUpper() == wanted) {
            // The first match decides: its bind result is returned even if a later device has the
            // same name.
            filter.reset();
            return moniker.bindToObject(filter);
        }
    }
    return E_FAIL;
}
