// Frame-step latency of the real player window, built by bench/steps.sh against the project's
// libraries. Usage: stepbench CLIP [TRIALS]
//
// Opens CLIP (the 30 fps barcode clip of bench/make_media.sh) in MainWindow, pauses, and
// in each trial: clicks the progress bar at a random place (frame F), then Alt+Left (one frame
// back, to F-1: never decoded before, so decoded from the keyframe), Alt+Right twice (to F,
// cached, then F+1: decoded) and Alt+Left (back to F: cached). Each latency runs from just
// before the event is sent until the video panel, painted, shows the expected frame (read from
// the barcode); a wrong frame, or none within 5 s, is reported and counted as a failure.
// Prints one line per operation: median and 90th percentile in ms, runs, failures.
#include "windowtest.h" // WindowFixture, shownFrame, position

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Result
{
    std::vector<double> ms;
    int failures = 0;
};

// Runs `send` and waits until frame `expected` is painted; records the time or a failure.
template <typename Send>
void measure(MainWindow* w, const char* what, int expected, Send send, std::map<std::string, Result>& results)
{
    QElapsedTimer timer;
    timer.start();
    send();
    int shown = -1;
    while (timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        if ((shown = shownFrame(w)) == expected)
            break;
    }
    Result& r = results[what];
    if (shown == expected) {
        r.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    } else {
        ++r.failures;
        std::fprintf(stderr, "stepbench: %s: expected frame %d, painted %d\n", what, expected, shown);
    }
}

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
        std::fprintf(stderr, "usage: stepbench CLIP [TRIALS]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int trials = argc > 2 ? std::max(1, atoi(argv[2])) : 20;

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

    std::map<std::string, Result> results;
    auto* rng = QRandomGenerator::global();
    QProgressBar* bar = w.controls().ProgressBar1;
    const double duration = w.session().duration();
    for (int i = 0; i < trials; ++i) {
        // A place at least two frames from either end.
        int x = 0;
        double t = 0;
        do {
            x = int(rng->bounded(bar->width()));
            t = duration * (double(x) / bar->width());
        } while (t < 0.1 || t > duration - 0.1);
        const int frame = frameAt(t);
        measure(
            &w, "progress-bar seek", frame,
            [&] { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2)); }, results);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
        const auto key = [&](Qt::Key k) { return [&w, k] { QTest::keyClick(&w, k, Qt::AltModifier); }; };
        measure(&w, "back 1 frame, not cached", frame - 1, key(Qt::Key_Left), results);
        measure(&w, "forward 1 frame, cached", frame, key(Qt::Key_Right), results);
        measure(&w, "forward 1 frame, not cached", frame + 1, key(Qt::Key_Right), results);
        measure(&w, "back 1 frame, cached", frame, key(Qt::Key_Left), results);
    }

    std::printf("%-30s %10s %10s %6s %9s\n", "operation (paused)", "median ms", "p90 ms", "runs", "failures");
    int failures = 0;
    for (const char* what : {"forward 1 frame, not cached", "forward 1 frame, cached",
                             "back 1 frame, not cached", "back 1 frame, cached", "progress-bar seek"}) {
        const Result& r = results[what];
        std::printf("%-30s %10.1f %10.1f %6zu %9d\n", what, percentile(r.ms, 0.5), percentile(r.ms, 0.9),
                    r.ms.size() + size_t(r.failures), r.failures);
        failures += r.failures;
    }
    const double forward = percentile(results["forward 1 frame, not cached"].ms, 0.5);
    const double back = percentile(results["back 1 frame, cached"].ms, 0.5);
    const double backCold = percentile(results["back 1 frame, not cached"].ms, 0.5);
    std::printf("back (cached) / forward: %.2f   back (not cached) / forward: %.2f\n", back / forward,
                backCold / forward);
    return failures ? 1 : 0;
}
