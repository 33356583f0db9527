// Frame-step and seek latency of the real player window, built by bench/steps.sh against the
// project's libraries. Usage: stepbench CLIP [TRIALS [REST_MS]]
//
// Opens CLIP (the 30 fps barcode clip of bench/make_media.sh) in MainWindow, pauses, and in
// each trial:
//   progress-bar seek            a click on the progress bar at a random place (frame F)
//   (REST_MS, 500, without input: the player settles)
//   back 1 frame, after seek     Alt+Left, to F-1
//   forward 1 frame, cached      Alt+Right, to F (shown a moment ago)
//   forward 1 frame, not cached  Alt+Right, to F+1
//   forward 10 frames            Right (one third of a second), to F+11
//   (REST_MS without input)
//   back 1 frame x30, settled    thirty Alt+Left in a row, to F+10 down to F-19, each sent
//                                as soon as the one before is on screen
//   (Space: play until six frames further on, Space: pause at frame P; REST_MS without input)
//   back 1 frame, after pause    Alt+Left, to P-1
// Each latency runs from just before the event is sent until the video panel, painted, shows
// the expected frame (read from the barcode). A step fails when another frame than the one
// before and the expected one is shown while waiting, or the expected one is not there within
// 5 s; the rest of that trial is then left out. F lies at least 30 frames from either end, so
// that every step and the short play stay inside the clip.
// Prints one line per operation (median and 90th percentile in ms, runs, failures), how many
// trials had all thirty back steps exact, and the ratios the goals compare. Exits 1 when any
// step failed.
#include "windowtest.h" // WindowFixture, shownFrame, position, frameAt

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Result
{
    std::vector<double> ms;
    int failures = 0;
};

constexpr int Margin = 30;
constexpr int BackRun = 30;

class Bench
{
public:
    explicit Bench(MainWindow& w) : m_w(w) {}

    // Runs `send` and waits until frame `expected` is painted; records the time, or a failure
    // when it does not come or another frame shows on the way. True when it came, exactly.
    template <typename Send> bool measure(const char* what, int expected, Send send)
    {
        const int before = shownFrame(&m_w);
        QElapsedTimer timer;
        timer.start();
        send();
        int shown = before;
        int detour = -1;
        // Sleeps until the next event (a frame reaches the UI thread as one) or the tick, so
        // that waiting leaves the cores to the player.
        QTimer tick;
        tick.start(1);
        while (timer.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QElapsedTimer poll;
            poll.start();
            shown = shownFrame(&m_w);
            m_pollNs += poll.nsecsElapsed();
            ++m_polls;
            if (shown == expected)
                break;
            if (shown != before && shown != -1 && detour < 0)
                detour = shown;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        Result& r = m_results[what];
        if (shown == expected && detour < 0) {
            r.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            return true;
        }
        ++r.failures;
        if (detour >= 0)
            std::fprintf(stderr, "stepbench: %s: from frame %d to %d, frame %d was shown on the way\n", what,
                         before, expected, detour);
        else
            std::fprintf(stderr, "stepbench: %s: from frame %d, expected frame %d, painted %d\n", what,
                         before, expected, shown);
        return false;
    }

    bool key(const char* what, int expected, Qt::Key k, Qt::KeyboardModifiers modifiers)
    {
        return measure(what, expected, [&] { QTest::keyClick(&m_w, k, modifiers); });
    }

    // A failure of `what` found before its step could be sent.
    void fail(const char* what) { ++m_results[what].failures; }
    const Result& result(const std::string& what) { return m_results[what]; }
    double meanPollMs() const { return m_polls ? double(m_pollNs) / 1e6 / double(m_polls) : NAN; }

private:
    MainWindow& m_w;
    std::map<std::string, Result> m_results;
    qint64 m_pollNs = 0;
    qint64 m_polls = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::lround(p * double(v.size() - 1))))];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: stepbench CLIP [TRIALS [REST_MS]]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int trials = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    const int restMs = argc > 3 ? std::max(0, atoi(argv[3])) : 500;

    // A private folder for the settings and list files; the start-up notice off.
    WindowFixture fx;
    const auto window = fx.create({clip});
    MainWindow& w = *window;
    if (!QTest::qWaitForWindowExposed(&w)) {
        std::fprintf(stderr, "stepbench: window not exposed\n");
        return 1;
    }
    QElapsedTimer started;
    started.start();
    while (position(&w) < 0.2 && started.elapsed() < 10000)
        QTest::qWait(10);
    w.pause();
    // A frame or two may still come after the pause; the first trial starts from a still one.
    QTest::qWait(500);

    Bench bench(w);
    auto* rng = QRandomGenerator::global();
    QProgressBar* bar = w.controls().seekProgressBar;
    const double duration = w.player().duration();
    const int frames = frameAt(duration);
    if (frames < 4 * Margin) {
        std::fprintf(stderr, "stepbench: the clip is too short (%d frames)\n", frames);
        return 1;
    }
    int exactRuns = 0;
    for (int i = 0; i < trials; ++i) {
        int x = 0;
        int frame = 0;
        do {
            x = int(rng->bounded(bar->width()));
            frame = frameAt(duration * (double(x) / bar->width()));
        } while (frame < Margin || frame > frames - Margin);
        const QPoint at(x, bar->height() / 2);
        const bool seeked = bench.measure("progress-bar seek", frame,
                                          [&] { QTest::mousePress(bar, Qt::LeftButton, {}, at); });
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        if (!seeked)
            continue;
        QTest::qWait(restMs);
        if (!bench.key("back 1 frame, after seek", frame - 1, Qt::Key_Left, Qt::AltModifier) ||
            !bench.key("forward 1 frame, cached", frame, Qt::Key_Right, Qt::AltModifier) ||
            !bench.key("forward 1 frame, not cached", frame + 1, Qt::Key_Right, Qt::AltModifier) ||
            !bench.key("forward 10 frames", frame + 11, Qt::Key_Right, Qt::NoModifier))
            continue;
        QTest::qWait(restMs);
        int k = 1;
        while (k <= BackRun &&
               bench.key("back 1 frame x30, settled", frame + 11 - k, Qt::Key_Left, Qt::AltModifier))
            ++k;
        if (k <= BackRun)
            continue;
        ++exactRuns;
        // Play a moment (Space), pause (Space), rest, one frame back from the frame on screen.
        const int from = shownFrame(&w);
        QTest::keyClick(&w, Qt::Key_Space);
        QElapsedTimer playing;
        playing.start();
        while (shownFrame(&w) < from + 6 && playing.elapsed() < 3000)
            QTest::qWait(5);
        QTest::keyClick(&w, Qt::Key_Space);
        QTest::qWait(restMs);
        const int paused = shownFrame(&w);
        if (paused < from + 6 || w.player().isPlaying()) {
            std::fprintf(stderr, "stepbench: playing from frame %d: frame %d on screen after the pause\n",
                         from, paused);
            bench.fail("back 1 frame, after pause");
            continue;
        }
        bench.key("back 1 frame, after pause", paused - 1, Qt::Key_Left, Qt::AltModifier);
    }

    if (restMs != 500)
        std::printf("rest before the steps back: %d ms\n", restMs);
    std::printf("%-30s %10s %10s %6s %9s\n", "operation (paused)", "median ms", "p90 ms", "runs", "failures");
    int failures = 0;
    for (const char* what : {"forward 1 frame, not cached", "forward 1 frame, cached", "forward 10 frames",
                             "back 1 frame, after seek", "back 1 frame, after pause",
                             "back 1 frame x30, settled", "progress-bar seek"}) {
        const Result& r = bench.result(what);
        std::printf("%-30s %10.1f %10.1f %6zu %9d\n", what, percentile(r.ms, 0.5), percentile(r.ms, 0.9),
                    r.ms.size() + size_t(r.failures), r.failures);
        failures += r.failures;
    }
    const double forward = percentile(bench.result("forward 1 frame, not cached").ms, 0.5);
    const double back = percentile(bench.result("back 1 frame, after seek").ms, 0.5);
    const double backPause = percentile(bench.result("back 1 frame, after pause").ms, 0.5);
    const double backRun = percentile(bench.result("back 1 frame x30, settled").ms, 0.5);
    std::printf("thirty back steps all exact: %d of %d trials\n", exactRuns, trials);
    std::printf("back after seek / forward: %.2f   after pause / forward: %.2f   x30 / forward: %.2f\n",
                back / forward, backPause / forward, backRun / forward);
    std::printf("panel read-back: %.2f ms per poll\n", bench.meanPollMs());
    return failures ? 1 : 0;
}
