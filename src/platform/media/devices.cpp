#include "platform/media/devices.h"

#include "platform/media/audiorenderer_p.h"

namespace media {

namespace {

struct DeviceListDeleter
{
    void operator()(GList* list) const { g_list_free_full(list, gst_object_unref); }
};

// Stops a started device provider when the listing is done.
struct ProviderStopper
{
    void operator()(GstDeviceProvider* provider) const { gst_device_provider_stop(provider); }
};

// The PulseAudio sinks, as (description, sink name). Asks the server once; returns at once
// when no server runs.
std::vector<std::pair<QString, QByteArray>> pulseSinks()
{
    std::vector<std::pair<QString, QByteArray>> sinks;
    gst::ObjectPtr<GstDeviceProvider> provider(gst_device_provider_factory_get_by_name("pulsedeviceprovider"),
                                               gst::Ref::Adopt);
    // Started rather than probed: the provider's one-shot probe disconnects its PulseAudio
    // context but never frees it (gst-plugins-good 1.22, pulsedeviceprovider.c), which cost
    // about 20 KB on every file opened. Stopping a started provider frees its context.
    if (!provider || !gst_device_provider_start(provider.get()))
        return sinks;
    const std::unique_ptr<GstDeviceProvider, ProviderStopper> started(provider.get());
    const std::unique_ptr<GList, DeviceListDeleter> devices(gst_device_provider_get_devices(provider.get()));
    for (GList* l = devices.get(); l; l = l->next) {
        GstDevice* device = GST_DEVICE(l->data);
        if (!gst_device_has_classes(device, "Audio/Sink"))
            continue;
        const gst::CharPtr description(gst_device_get_display_name(device));
        gst::CharPtr name;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
            gchar* value = nullptr;
            g_object_get(device, "internal-name", &value, nullptr);
            name.reset(value);
        }
        if (description && name)
            sinks.emplace_back(QString::fromUtf8(description.get()), QByteArray(name.get()));
    }
    return sinks;
}

} // namespace

HResult DeviceMoniker::bindToObject(std::shared_ptr<Filter>& filter) const
{
    filter = AudioRenderer::create(m_device);
    if (!filter)
        return VFW_E_NO_AUDIO_HARDWARE;
    const auto* renderer = static_cast<AudioRenderer*>(filter.get());
    if (!m_device.isEmpty() && renderer->isSilent()) {
        // A named device that the server no longer has.
        filter.reset();
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    return S_OK;
}

HResult DeviceEnumerator::createClassEnumerator(const QUuid& category, std::vector<DeviceMoniker>& monikers)
{
    monikers.clear();
    if (category != CLSID_AudioRendererCategory)
        return S_FALSE;
    gst::ensureInit();
    monikers.emplace_back(DefaultAudioDeviceName, QByteArray());
    for (auto& [description, name] : pulseSinks())
        monikers.emplace_back(description, name);
    return S_OK;
}

} // namespace media
