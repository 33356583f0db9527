#pragma once

// What reaches the test sound server's sink, read back from its monitor.

#include <QByteArray>
#include <QProcess>

#include <cstring>

#include <vector>

constexpr int MonitorSampleRate = 48000;

// Records the sink's monitor as 48 kHz stereo float samples for as long as it lives.
class MonitorRecorder
{
public:
    MonitorRecorder()
    {
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=spk.monitor"), QStringLiteral("--raw"),
                         QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                         QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;
    ~MonitorRecorder()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    static bool available();
    bool started() { return m_process.waitForStarted(); }
    QByteArray errors() { return m_process.readAllStandardError(); }

    // The left channel recorded so far.
    const std::vector<float>& left()
    {
        m_data += m_process.readAllStandardOutput();
        const size_t frames = size_t(m_data.size()) / 8;
        for (size_t i = m_left.size(); i < frames; ++i) {
            float v;
            std::memcpy(&v, m_data.constData() + i * 8, 4);
            m_left.push_back(v);
        }
        return m_left;
    }

private:
    QProcess m_process;
    QByteArray m_data;
    std::vector<float> m_left;
};

// The part of a recording where sound plays: from the first to the last sample above `floor`.
struct Span
{
    size_t begin = 0;
    size_t end = 0; // 0: no sound
    size_t length() const { return end - begin; }
};

Span soundIn(const std::vector<float>& samples, float floor);

// The tone's frequency in the middle half of the span, from the median time between rising
// zero crossings (so that a dropout on a loaded machine does not count as a lower pitch).
double frequencyIn(const std::vector<float>& samples, Span span);
