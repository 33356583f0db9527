// Speed figures of the transport that the tests leave to benchmarks, built by bench/transport.sh
// against the project's libraries. Usage: transportbench [ROUNDS]
//
// Each round, on the real main window in a private folder (tests/common/windowtest.h) and the
// fixtures of tests/fixtures/make_fixtures.sh:
//   5.0x by the dial     long200.mp4 playing at 1.0x, the rate dial turned to its end (5.0x):
//                        wall time until the position is five media seconds further on
//   5.0x stored          a settings file with the rate at 5.0x, long200.mp4 opened at start:
//                        wall time from creating the window until the position passes 5 s
//   picture stall        clip60.mp4 started on a fresh sound server whose null sink is idle:
//                        the longest time between two paints of the video window until the
//                        position passes 5 s (a stream joining an idle sink waits out its latency)
//   not media fails      a player asked to open notmedia.mp4 (random bytes): wall time until
//                        it answers UnknownFileType
// Prints median and maximum per figure over ROUNDS (5) rounds, and the failures (an operation
// that did not reach its end within 30 s, or gave the wrong answer).
#include "fixtures.h"
#include "platform/media/player.h"
#include "pulseserver.h"
#include "windowtest.h"

#include "widgets/knob.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Figure
{
    std::vector<double> ms;
    int failures = 0;
};

// Records when a widget paints.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget* widget)
    {
        widget->installEventFilter(this);
        m_clock.start();
    }
    qint64 longestGap() const
    {
        qint64 worst = 0;
        for (size_t i = 1; i < m_times.size(); ++i)
            worst = std::max(worst, m_times[i] - m_times[i - 1]);
        return worst;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            m_times.push_back(m_clock.elapsed());
        return false;
    }

private:
    QElapsedTimer m_clock;
    std::vector<qint64> m_times;
};

constexpr int Bound = 30000;

void record(Figure& figure, bool ok, double ms, const char* what)
{
    if (ok) {
        figure.ms.push_back(ms);
    } else {
        ++figure.failures;
        std::fprintf(stderr, "transportbench: %s: no result\n", what);
    }
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void dialToFiveTimes(Figure& figure)
{
    WindowFixture fx;
    auto w = fx.create({fixturePath("long200.mp4")}, false);
    if (!QTest::qWaitFor([&] { return position(w.get()) > 1.0; }, Bound))
        return record(figure, false, 0, "5.0x by the dial");
    w->controls().rateDial->setPosition(50);
    const double start = position(w.get());
    QElapsedTimer clock;
    clock.start();
    const bool ok = QTest::qWaitFor([&] { return position(w.get()) > start + 5.0; }, Bound);
    record(figure, ok, double(clock.nsecsElapsed()) / 1e6, "5.0x by the dial");
}

void storedFiveTimes(Figure& figure)
{
    WindowFixture fx;
    fx.writeFile(fx.iniPath(), "[video]\r\nsokudoVar=50\r\n[keikoku]\r\nOnOff=0\r\n");
    QElapsedTimer clock;
    clock.start();
    auto w = fx.create({fixturePath("long200.mp4")}, false);
    const bool ok = QTest::qWaitFor([&] { return position(w.get()) > 5.0; }, Bound);
    record(figure, ok, double(clock.nsecsElapsed()) / 1e6, "5.0x stored");
}

void stallAfterStart(Figure& figure)
{
    PulseEnvironment env;
    PulseServer server(env, {PulseServer::nullSink(2)});
    if (!server.waitReady())
        return record(figure, false, 0, "picture stall (no sound server)");
    WindowFixture fx;
    auto w = fx.create({fixturePath("clip60.mp4")}, false);
    PaintLog log(w->player().videoWidget());
    w->show();
    const bool ok = QTest::qWaitForWindowExposed(w.get()) &&
                    QTest::qWaitFor([&] { return position(w.get()) >= 5.0; }, Bound);
    record(figure, ok, double(log.longestGap()), "picture stall");
}

void notMediaFails(Figure& figure)
{
    QWidget panel; // outlives the player, whose picture it holds
    media::Player player;
    QElapsedTimer clock;
    clock.start();
    const media::Result<void> opened = player.open(fixturePath("notmedia.mp4"), &panel, true);
    const bool ok = !opened && opened.error().kind == media::ErrorKind::UnknownFileType;
    record(figure, ok, double(clock.nsecsElapsed()) / 1e6, "not media fails");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::pair<const char*, void (*)(Figure&)>> runs = {
        {"5.0x by the dial: 5 s of media", dialToFiveTimes},
        {"5.0x stored: start to 5 s", storedFiveTimes},
        {"picture stall after start", stallAfterStart},
        {"not media fails", notMediaFails}};
    std::map<std::string, Figure> figures;
    for (int round = 0; round < rounds; ++round)
        for (const auto& [what, run] : runs)
            run(figures[what]);

    std::printf("%-34s %10s %10s %6s %9s\n", "figure", "median ms", "max ms", "runs", "failures");
    int failures = 0;
    for (const auto& [what, run] : runs) {
        const Figure& f = figures[what];
        const double worst = f.ms.empty() ? NAN : *std::max_element(f.ms.begin(), f.ms.end());
        std::printf("%-34s %10.0f %10.0f %6zu %9d\n", what, median(f.ms), worst,
                    f.ms.size() + size_t(f.failures), f.failures);
        failures += f.failures;
    }
    return failures ? 1 : 0;
}
