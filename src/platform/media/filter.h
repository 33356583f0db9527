#pragma once

#include "platform/media/hresult.h"

#include <QString>

#include <memory>
#include <vector>

namespace media {

class FilterGraph;
class Filter;

enum class PinDirection
{
    Input = 0,
    Output = 1
};

// A connection point of a filter. Pins are handed out as shared references; a pin
// keeps its filter alive. A pin whose filter has left the graph reports itself free.
class Pin : public std::enable_shared_from_this<Pin>
{
public:
    virtual ~Pin() = default;

    virtual PinDirection direction() const = 0;
    virtual QString name() const = 0;
    // The peer pin, or nullptr for a free pin.
    virtual std::shared_ptr<Pin> connectedTo() const = 0;
    // Breaks this end of the connection only; the peer keeps its own end until it
    // is disconnected too (both ends are disconnected on their own pins).
    virtual HResult disconnect() = 0;
    virtual std::shared_ptr<Filter> filter() const = 0;
};

// A processing element that can sit in a FilterGraph.
class Filter : public std::enable_shared_from_this<Filter>
{
public:
    virtual ~Filter() = default;

    // The name the filter was added under; empty outside a graph.
    virtual QString name() const = 0;
    // The graph the filter is in, or nullptr.
    virtual FilterGraph* graph() const = 0;
    // A snapshot of the filter's pins in their fixed order.
    virtual std::vector<std::shared_ptr<Pin>> enumPins() const = 0;

    // IFileSourceFilter::Load, offered by source filters only (E_NOINTERFACE from the others).
    virtual HResult load(const QString& path)
    {
        (void)path;
        return E_NOINTERFACE;
    }
};

} // namespace media
