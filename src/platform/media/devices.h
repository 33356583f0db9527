#pragma once

#include "platform/media/filter.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <vector>

namespace media {

// {E0F158E1-CB04-11D0-BD4E-00A0C911CE86}
inline const QUuid CLSID_AudioRendererCategory{"{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}"};

// The friendly name of the default audio output.
inline const QString DefaultAudioDeviceName = QStringLiteral("Default DirectSound Device");

// One device of a category (a moniker): an audio output, the default one (empty device) or a
// sound-server sink by its name, and the renderer filter it binds to.
class DeviceMoniker
{
public:
    DeviceMoniker(QString friendlyName, QByteArray device)
        : m_friendlyName(std::move(friendlyName)), m_device(std::move(device))
    {}

    QString friendlyName() const { return m_friendlyName; }
    // A renderer on the device; VFW_E_NO_AUDIO_HARDWARE (and no filter) when a named device is
    // gone or no renderer can be made.
    HResult bindToObject(std::shared_ptr<Filter>& filter) const;

private:
    QString m_friendlyName;
    QByteArray m_device;
};

// The system device enumerator. The audio renderer category lists the default output
// first, as "Default DirectSound Device", then every output device of the sound server
// under its description. An unknown category gives S_FALSE and no monikers.
class DeviceEnumerator
{
public:
    static HResult createClassEnumerator(const QUuid& category, std::vector<DeviceMoniker>& monikers);
};

} // namespace media
