#pragma once

#include <QString>

// Seconds as "h:mm:ss": truncated toward zero, hours unpadded and unbounded.
QString FormatHms(double seconds);
