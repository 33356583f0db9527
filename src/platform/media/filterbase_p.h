#pragma once

#include "platform/media/filter.h"
#include "platform/media/gst_p.h"

#include <map>

namespace media {

class FilterGraph;
class FilterGraphImpl;
class FilterBase;

// A pin is a GstPad of the filter's element (a ghost pad on the filter's bin). Two pins are
// connected when their pads are linked.
class PinImpl final : public Pin
{
public:
    PinImpl(std::shared_ptr<FilterBase> filter, gst::PadPtr pad);

    PinDirection direction() const override;
    QString name() const override;
    std::shared_ptr<Pin> connectedTo() const override;
    HResult disconnect() override;
    std::shared_ptr<Filter> filter() const override;

    GstPad* pad() const { return m_pad.get(); }
    FilterBase& owner() const { return *m_filter; }

private:
    std::shared_ptr<FilterBase> m_filter;
    gst::PadPtr m_pad;
};

// What every filter of this layer shares: one GStreamer element (a bin), a name and a graph
// while it is in one, and pins made on demand from the element's pads. It sits beside the
// public interface (Filter or VideoRenderer) in FilterImpl below. UI thread only.
class FilterBase
{
public:
    explicit FilterBase(gst::ElementPtr element);
    virtual ~FilterBase();
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;

    // The public interface of this filter, and a counted reference to this part of it.
    virtual Filter& filterInterface() = 0;
    std::shared_ptr<FilterBase> sharedBase();

    QString filterName() const { return m_name; }
    GstElement* element() const { return m_element.get(); }
    FilterGraphImpl* graphImpl() const { return m_graph; }
    FilterGraph* graphInterface() const;
    std::vector<std::shared_ptr<Pin>> pins();

    // The pin of one of this filter's pads; the same object while anyone holds it.
    std::shared_ptr<PinImpl> pinFor(GstPad* pad);
    // The pads shown as pins, in their fixed order.
    virtual std::vector<GstPad*> pinPads() const = 0;
    virtual QString pinName(GstPad* pad) const = 0;
    // Renderers enter the pipeline when their input is linked and leave it when unlinked, so
    // that an unconnected renderer never holds up preroll or end of stream. Sources stay in
    // the pipeline from addFilter on.
    virtual bool inPipelineOnlyWhileLinked() const = 0;

    // Called by the graph.
    virtual void attach(FilterGraphImpl* graph, const QString& name);
    virtual void detach();
    // A pad of this filter was linked to `peer` / is about to be unlinked / was unlinked.
    virtual void onLinked(GstPad* pad, GstPad* peer);
    virtual void onUnlinking(GstPad* pad);
    virtual void onUnlinked(GstPad* pad);
    // About to change the pipeline's state: pins nobody connected must not hold it up.
    virtual void prepareToStream() {}
    // Whether data waits at this output for a connection (rather than having flowed or
    // been drained).
    virtual bool isHolding(GstPad* pad) const
    {
        (void)pad;
        return false;
    }

    // The other end of a connection this pin broke on its own side: this end keeps
    // reporting it until it is disconnected too.
    std::shared_ptr<Pin> danglingPeer(GstPad* pad) const;
    void setDanglingPeer(GstPad* pad, std::shared_ptr<Pin> peer);
    bool hasLinkedPad() const;

protected:
    // Sets the element to NULL; derived destructors call it before tearing down what the
    // element's streaming threads use.
    void stopElement();

private:
    gst::ElementPtr m_element;
    QString m_name;
    FilterGraphImpl* m_graph = nullptr;
    std::map<GstPad*, std::weak_ptr<PinImpl>> m_pins;
    std::map<GstPad*, std::shared_ptr<Pin>> m_dangling;
};

// Joins a public filter interface with FilterBase.
template <class Interface> class FilterImpl : public Interface, public FilterBase
{
public:
    using FilterBase::FilterBase;

    QString name() const override { return filterName(); }
    FilterGraph* graph() const override { return graphInterface(); }
    std::vector<std::shared_ptr<Pin>> enumPins() const override
    {
        return const_cast<FilterImpl*>(this)->FilterBase::pins();
    }
    Filter& filterInterface() override { return *this; }
};

// The FilterBase of a filter made by this layer, or nullptr.
inline FilterBase* filterBase(const std::shared_ptr<Filter>& filter)
{
    return dynamic_cast<FilterBase*>(filter.get());
}

} // namespace media
