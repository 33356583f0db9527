#pragma once

#include <QString>

// Where the per-user lock files and sockets live: a folder only the user can enter.
namespace sys {

// $XDG_RUNTIME_DIR when it is a private folder of ours, else /tmp/runtime-<uid> (created 0700).
// Empty when neither can be used.
QString runtimeDirectory();

// Creates `path` with mode 0700 if missing. An existing one must be a real folder (not a symlink)
// owned by us; group and other bits are then removed. False if the folder cannot be trusted.
bool ensurePrivateDirectory(const QString& path);

// Full path of the runtime file for `kind` ("mutex", "window") and a free-form name: characters
// outside [A-Za-z0-9._-] are percent-encoded, and long names are hashed so a socket path stays short.
// Empty when there is no runtime directory.
QString runtimeFilePath(const QString& kind, const QString& name);

// True when the process at the other end of a connected local socket runs as our user.
bool peerIsSameUser(qintptr socketDescriptor);

} // namespace sys
