#pragma once

#include "platform/media/filter.h"
#include "platform/media/filtergraph.h"

#include <QUuid>

#include <memory>

// Small routines over graphs, filters and pins shared by opening and teardown.

// Stops the graph and disconnects every pin of every filter in it.
void StopAndDisconnectGraph(std::shared_ptr<media::FilterGraph> graph);
// Disconnects both ends of every connection of the filter, directly on the pins.
void DisconnectFilterPins(std::shared_ptr<media::Filter> filter);
// The filter's first unconnected pin of the given direction, or nullptr.
std::shared_ptr<media::Pin> FindFreePin(const std::shared_ptr<media::Filter>& filter,
                                        media::PinDirection direction);
// Connects an output pin to the destination's first free input pin (decoders inserted); E_FAIL
// when it has none.
media::HResult ConnectPinToFilter(std::shared_ptr<media::FilterGraph> graph,
                                  std::shared_ptr<media::Pin> output,
                                  std::shared_ptr<media::Filter> destination);
// Connects the source's first free output pin to the destination's first free input pin; E_FAIL
// when either has none.
media::HResult ConnectFilterToFilter(std::shared_ptr<media::FilterGraph> graph,
                                     std::shared_ptr<media::Filter> source,
                                     std::shared_ptr<media::Filter> destination);
// Binds the device of the category whose friendly name matches `name` (case-insensitive).
// S_FALSE from an empty category is passed back with `filter` untouched; E_FAIL when no
// device matches.
media::HResult FindDeviceFilter(std::shared_ptr<media::Filter>& filter, const QUuid& category,
                                const QString& name);
