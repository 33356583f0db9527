// Memory, open files and event queue of the real player window under long runs, built by
// bench/load.sh against the project's libraries. Usage: loadbench [OPENS HOVERS STEPS]
//
// Runs, each on a fresh window (tests/faults/loadrun.h): OPENS list entries opened one after
// another (the barcode fixtures in turn, each waited for until its first picture is painted),
// HOVERS pointer movements over the seek bar (each grabs a preview frame), HOVERS steps one
// frame forward or back (twenty each way, each waited for until painted). Samples resident
// memory, open descriptors and the UI thread's queued events every tenth of a run and prints a
// table per run with its verdict: "flat", or the growth after the first tenth (warm-up).
#include "fixtures.h"
#include "loadrun.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Samples after every tenth of `total` operations, rounded to whole multiples of `unit`.
int runBatches(const char* what, load::Runner& runner, int total, const std::function<void(int)>& op,
               int unit = 1)
{
    const int perBatch = std::max(unit, total / 10 / unit * unit);
    std::vector<load::Sample> samples{runner.sample(0)};
    for (int done = 0; done < total;) {
        for (int i = 0; i < perBatch && done < total; ++i)
            op(done++);
        samples.push_back(runner.sample(done));
    }
    load::printTable(what, samples, 1);
    std::fflush(stdout);
    return samples.back().failures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 1 && argc != 4) {
        std::fprintf(stderr, "usage: loadbench [OPENS HOVERS STEPS]\n");
        return 2;
    }
    const int opens = argc == 4 ? std::atoi(argv[1]) : 1000;
    const int hovers = argc == 4 ? std::atoi(argv[2]) : 10000;
    const int steps = argc == 4 ? std::atoi(argv[3]) : 10000;
    int failures = 0;

    {
        const QStringList files{fixturePath("clip_b.mp4"), fixturePath("sar43.mp4"),
                                fixturePath("clip720.mp4")};
        load::Runner runner(files);
        failures += runBatches(
            "files opened one after another", runner, opens,
            [&](int i) { runner.open(i % int(files.size())); }, int(files.size()));
    }
    {
        load::Runner runner({fixturePath("long200.mp4")});
        runner.open(0, false);
        const int width = runner.window()->controls().seekProgressBar->width();
        failures += runBatches("pointer movements over the seek bar", runner, hovers, [&](int i) {
            const int span = 2 * (width - 1);
            const int x = (i * 7) % span;
            runner.hover(x < width ? x : span - x);
        });
    }
    {
        load::Runner runner({fixturePath("clip_b.mp4")});
        runner.open(0);
        runner.pause();
        runner.window()->player().seek(0.5);
        (void)QTest::qWaitFor([&] { return shownFrame(runner.window()) == 15; });
        failures += runBatches("frame steps", runner, steps, [&](int i) { runner.step((i / 20) % 2 == 0); });
    }
    if (failures)
        std::printf("%d operations did not show their result within 5 s\n", failures);
    return failures ? 1 : 0;
}
