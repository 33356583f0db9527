/*
 * Finds the loud part of a recording and derives its pitch from the spacing of upward zero
 * crossings.
 */
#include "monitorrecorder.h"

#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>

bool MonitorRecorder::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

Span soundIn(const std::vector<float>& samples, float floor)
{
    Span span;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > floor) {
            // After the first loud sample end is at least 1, so begin is set once.
            if (span.end == 0)
                span.begin = i;
            span.end = i + 1;
        }
    return span;
}

double frequencyIn(const std::vector<float>& samples, Span span)
{
    // A span of 1000 to 5000 is measured from 2000 to 4000.
    const size_t from = span.begin + span.length() / 4, to = span.end - span.length() / 4;
    std::vector<size_t> periods;
    size_t previous = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (previous)
                periods.push_back(i - previous);
            previous = i;
        }
    if (periods.empty())
        return 0.0;
    std::nth_element(periods.begin(), periods.begin() + long(periods.size() / 2), periods.end());
    // A median period of 109 samples gives 48000 / 109, about 440.4 Hz.
    return double(MonitorSampleRate) / double(periods[periods.size() / 2]);
}
