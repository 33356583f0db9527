#pragma once

// Small owner types for GLib and GStreamer references, so that feature code never unrefs by
// hand. Private to the media layer.

#include <gst/gst.h>

#include <memory>
#include <utility>

namespace media::gst {

// Any thread. Initialises GStreamer once, on first use, from whichever thread gets there first.
void ensureInit();

enum class Ref
{
    Adopt,
    Add,
    Sink
};

// A counted reference to a GLib/GStreamer object; Traits says how to ref and unref.
template <typename T, typename Traits> class Handle
{
public:
    Handle() = default;
    Handle(T* p, Ref how) : m_p(p)
    {
        if (!p)
            return;
        if (how == Ref::Add)
            Traits::ref(p);
        else if (how == Ref::Sink)
            Traits::sink(p);
    }
    Handle(const Handle& other) : Handle(other.m_p, Ref::Add) {}
    Handle(Handle&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Handle& operator=(Handle other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Handle()
    {
        if (m_p)
            Traits::unref(m_p);
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T* release() { return std::exchange(m_p, nullptr); }
    void reset() { Handle().swap(*this); }
    void swap(Handle& other) noexcept { std::swap(m_p, other.m_p); }
    friend bool operator==(const Handle& a, const Handle& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};

struct ObjectTraits
{
    static void ref(gpointer p) { gst_object_ref(p); }
    static void sink(gpointer p) { gst_object_ref_sink(p); }
    static void unref(gpointer p) { gst_object_unref(p); }
};

template <typename T> struct MiniObjectTraits
{
    static void ref(T* p) { gst_mini_object_ref(GST_MINI_OBJECT_CAST(p)); }
    static void sink(T* p) { ref(p); }
    static void unref(T* p) { gst_mini_object_unref(GST_MINI_OBJECT_CAST(p)); }
};

template <typename T> using ObjectPtr = Handle<T, ObjectTraits>;
using ElementPtr = ObjectPtr<GstElement>;
using PadPtr = ObjectPtr<GstPad>;
using BusPtr = ObjectPtr<GstBus>;
using CapsPtr = Handle<GstCaps, MiniObjectTraits<GstCaps>>;
using SamplePtr = Handle<GstSample, MiniObjectTraits<GstSample>>;
using BufferPtr = Handle<GstBuffer, MiniObjectTraits<GstBuffer>>;
using MessagePtr = Handle<GstMessage, MiniObjectTraits<GstMessage>>;

struct GFreeDeleter
{
    void operator()(gpointer p) const { g_free(p); }
};
using CharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter
{
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Makes an element of the given factory, owned (not floating). Empty when the plugin is missing.
inline ElementPtr makeElement(const char* factory, const char* name = nullptr)
{
    return ElementPtr(gst_element_factory_make(factory, name), Ref::Sink);
}

// Connects a GObject signal whose handler gets `Data*` as user data; the connection keeps a
// counted reference to `data` until the instance is finalised or the handler disconnected.
template <typename Data>
gulong connectSignal(gpointer instance, const char* signal, GCallback handler, std::shared_ptr<Data> data)
{
    return g_signal_connect_data(
        instance, signal, handler, new std::shared_ptr<Data>(std::move(data)),
        [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<Data>*>(p); }, GConnectFlags(0));
}

// Adds a pad probe that keeps a counted reference to `data` until the probe is removed.
template <typename Data>
gulong addProbe(GstPad* pad, GstPadProbeType mask, GstPadProbeCallback callback, std::shared_ptr<Data> data)
{
    return gst_pad_add_probe(pad, mask, callback, new std::shared_ptr<Data>(std::move(data)),
                             [](gpointer p) { delete static_cast<std::shared_ptr<Data>*>(p); });
}

// Any thread (callbacks run on streaming threads). The Data behind a user-data pointer made
// by connectSignal or addProbe.
template <typename Data> Data& userData(gpointer p)
{
    return **static_cast<std::shared_ptr<Data>*>(p);
}

} // namespace media::gst
