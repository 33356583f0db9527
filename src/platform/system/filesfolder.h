#pragma once

#include <QString>

// Where the program keeps its settings and list files.
namespace sys {

// True when this process can create files in `folder`. Found out by creating one (unnamed where
// the file system allows it, else named and removed at once), so that file modes, read-only
// mounts and a root process without the right to override modes all count as for the real write.
bool canCreateFilesIn(const QString& folder);

// The user's own folder for the files: $XDG_CONFIG_HOME/kinovue/, by default ~/.config/kinovue/.
// A relative $XDG_CONFIG_HOME is ignored, as the base directory rules say.
QString userFilesFolder();

// `executableFolder` when files can be created in it, so that a copy in a writable folder keeps its
// files beside itself; otherwise userFilesFolder(), created (mode 0700) if missing. Ends with '/'.
QString filesFolder(const QString& executableFolder);

} // namespace sys
