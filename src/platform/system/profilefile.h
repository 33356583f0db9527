#pragma once

#include "fileerror.h"

#include <QString>
#include <QStringView>

namespace sys {

// An ini file used the way the Windows profile calls use one: one value per call, the file read
// afresh every time (another process may have changed it), every write replacing it atomically.
//
// Section and key names match case-insensitively; spaces around keys and values do not count, and
// a value in matching quotes reads without them. An existing key is changed where it stands, a new
// key goes after the last non-blank line of its section, a new section at the end of the file.
// Every other line, comments and junk included, is kept byte for byte. The file stays in its
// encoding: UTF-8, or UTF-16 when it starts with that mark; a new file is UTF-8 without a mark.
class ProfileFile
{
public:
    explicit ProfileFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // A missing file, section or key reads as `def`; a key with an empty value reads as "".
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // The value parsed by parseProfileInteger.
    int readInteger(const QString& section, const QString& key, int def) const;

    // Fails InvalidName for a section or key name (or a value) the file cannot hold, CannotRead
    // when the existing file cannot be read, or as saveAtomically does; the file is then as it was.
    FileResult<void> writeString(const QString& section, const QString& key, const QString& value);
    FileResult<void> writeInteger(const QString& section, const QString& key, int value);

private:
    QString m_path;
};

// "0x" or "0X" followed by at least one more character, or "$", makes the rest hexadecimal (up to
// 32 bits, wrapping: "0xFFFFFFFF" is -1); otherwise decimal with an optional sign within the 32-bit
// range. Anything else, empty text included, gives `def`.
int parseProfileInteger(QStringView text, int def);

} // namespace sys
