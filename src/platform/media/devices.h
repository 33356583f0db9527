#pragma once

#include "platform/media/filter.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace media {

// {E0F158E1-CB04-11D0-BD4E-00A0C911CE86}
inline const QUuid CLSID_AudioRendererCategory{"{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}"};

// The friendly name of the default audio output.
inline const QString DefaultAudioDeviceName = QStringLiteral("Default DirectSound Device");

// One device of a category (a moniker): its property bag and the filter it binds to.
class DeviceMoniker
{
public:
    virtual ~DeviceMoniker() = default;
    // BindToStorage + IPropertyBag::Read("FriendlyName"); nullopt when the value cannot be read.
    virtual std::optional<QString> friendlyName() const = 0;
    // BindToObject(IID_IBaseFilter).
    virtual HResult bindToObject(std::shared_ptr<Filter>& filter) const = 0;
};

// The system device enumerator. The audio renderer category lists the default output
// first, as "Default DirectSound Device", then every output device of the sound server
// under its description. An unknown category gives S_FALSE and no monikers.
class DeviceEnumerator
{
public:
    static HResult createClassEnumerator(const QUuid& category,
                                         std::vector<std::unique_ptr<DeviceMoniker>>& monikers);
};

} // namespace media
