#pragma once

#include <QString>
#include <QtGlobal>

// Path of a generated media fixture (tests/fixtures/make_fixtures.sh).
inline QString fixturePath(const QString& name)
{
    return qEnvironmentVariable("KINOVUE_FIXTURES") + QLatin1Char('/') + name;
}
