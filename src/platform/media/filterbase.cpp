/*
 * Implements pins over GstPads and the state that filters share. A pin holds its filter strongly
 * while the filter keeps only weak references to its pins, so the two do not keep each other
 * alive. Questions about connections go from the pin to its filter's remembered peers and then to
 * the graph, and without a graph a pin counts as free.
 */
#include "platform/media/filterbase_p.h"

#include "platform/media/filtergraph_p.h"

namespace media {

PinImpl::PinImpl(std::shared_ptr<FilterBase> filter, gst::PadPtr pad)
    : m_filter(std::move(filter)), m_pad(std::move(pad))
{}

PinDirection PinImpl::direction() const
{
    return GST_PAD_IS_SRC(m_pad.get()) ? PinDirection::Output : PinDirection::Input;
}

QString PinImpl::name() const
{
    return m_filter->pinName(m_pad.get());
}

std::shared_ptr<Pin> PinImpl::connectedTo() const
{
    FilterGraphImpl* graph = m_filter->graphImpl();
    if (!graph)
        return nullptr;
    // Asked first, because a remembered peer's pads are already unlinked and the graph would find
    // nothing there.
    if (std::shared_ptr<Pin> peer = m_filter->danglingPeer(m_pad.get()))
        return peer;
    return graph->peerPin(m_pad.get());
}

HResult PinImpl::disconnect()
{
    FilterGraphImpl* graph = m_filter->graphImpl();
    if (!graph)
        return S_FALSE;
    return graph->disconnectPin(*this);
}

std::shared_ptr<Filter> PinImpl::filter() const
{
    // The aliasing constructor shares m_filter's reference count but points at the public
    // interface.
    return std::shared_ptr<Filter>(m_filter, &m_filter->filterInterface());
}

FilterBase::FilterBase(gst::ElementPtr element) : m_element(std::move(element)) {}

FilterBase::~FilterBase()
{
    stopElement();
}

void FilterBase::stopElement()
{
    if (m_element)
        gst_element_set_state(m_element.get(), GST_STATE_NULL);
}

std::shared_ptr<FilterBase> FilterBase::sharedBase()
{
    // Needs a filter already owned by a shared_ptr; shared_from_this throws otherwise, so this
    // can't be called from a constructor.
    return std::shared_ptr<FilterBase>(filterInterface().shared_from_this(), this);
}

FilterGraph* FilterBase::graphInterface() const
{
    return m_graph ? &m_graph->owner() : nullptr;
}

std::vector<std::shared_ptr<Pin>> FilterBase::pins()
{
    std::vector<std::shared_ptr<Pin>> result;
    for (GstPad* pad : pinPads())
        result.push_back(pinFor(pad));
    return result;
}

std::shared_ptr<PinImpl> FilterBase::pinFor(GstPad* pad)
{
    // A new or expired slot locks to null and is filled again below.
    std::weak_ptr<PinImpl>& slot = m_pins[pad];
    if (auto pin = slot.lock())
        return pin;
    auto pin = std::make_shared<PinImpl>(sharedBase(), gst::PadPtr(pad, gst::Ref::Add));
    slot = pin;
    return pin;
}

void FilterBase::attach(FilterGraphImpl* graph, const QString& name)
{
    m_graph = graph;
    m_name = name;
}

void FilterBase::detach()
{
    m_graph = nullptr;
    m_name.clear();
    // Remembered pins are strong references and would keep the other filters alive.
    m_dangling.clear();
}

void FilterBase::onLinked(GstPad* pad, GstPad*)
{
    m_dangling.erase(pad);
}

void FilterBase::onUnlinking(GstPad*) {}

void FilterBase::onUnlinked(GstPad*) {}

std::shared_ptr<Pin> FilterBase::danglingPeer(GstPad* pad) const
{
    const auto it = m_dangling.find(pad);
    return it == m_dangling.end() ? nullptr : it->second;
}

void FilterBase::setDanglingPeer(GstPad* pad, std::shared_ptr<Pin> peer)
{
    // Null forgets the remembered peer.
    if (peer)
        m_dangling[pad] = std::move(peer);
    else
        m_dangling.erase(pad);
}

bool FilterBase::hasLinkedPad() const
{
    for (GstPad* pad : pinPads())
        if (gst_pad_is_linked(pad))
            return true;
    return false;
}

} // namespace media
