#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Path of a generated media fixture (tests/fixtures/make_fixtures.sh).
QString fixturePath(const QString& name);

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces the file's contents; false when not all of it was written.
bool writeFile(const QString& path, const QByteArray& bytes);

// The permission bits of `path` itself (a link is not followed), or mode_t(-1) when it is not there.
mode_t modeOf(const QString& path);
