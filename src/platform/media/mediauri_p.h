#pragma once

#include "platform/media/hresult.h"

#include <QByteArray>
#include <QString>

namespace media {

// A local path or a URL as a URI; the result code when it cannot be played at all (missing
// file, folder or other file that is not a regular one, unreadable). `remote` tells a network
// address from a local file.
HResult toUri(const QString& path, QByteArray& uri, bool& remote);

} // namespace media
