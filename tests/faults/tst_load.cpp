// Short load runs on the real main window: files opened one after another, pointer movements
// over the seek bar, frame steps. After a warm-up batch, open file descriptors do not grow
// (a few may close a moment late), memory stays within a generous bound and the UI thread's event queue does
// not grow. (bench/load.sh runs the same operations ten times as long.)
#include "fixtures.h"
#include "loadrun.h"

#include <QTest>

namespace {

// Growth of resident memory allowed after warm-up: far above what the window's caches settle
// at, far below what a frame or a pipeline kept per operation would add up to.
constexpr qint64 RssSlackKb = 48 * 1024;
// AddressSanitizer keeps freed memory in quarantine (256 MiB by default): resident memory says
// nothing about leaks there, and LeakSanitizer checks them at exit instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeaningful = false;
#else
constexpr bool MemoryIsMeaningful = true;
#endif
// Descriptors above the warm-up count allowed at a sample: a pipeline being torn down or a sound
// connection closing may still hold one or two for a moment, and the paused picture's background
// decoder (an idle-priority thread, starved on a busy machine) may open its pipeline's three or
// four only after the warm-up. One descriptor kept per operation passes this within the first batch.
constexpr int FdSlack = 8;
// Events ahead of a marker in an idle queue: timers, repaints. A queue that grows by even one
// event per operation passes this in the first batch.
constexpr int QueueBound = 60;

QString describe(const load::Sample& base, const load::Sample& s)
{
    QStringList added = s.fdTargets;
    for (const QString& target : base.fdTargets)
        added.removeOne(target);
    return QStringLiteral(
               "after %1 ops: RSS %2 -> %3 KiB, fds %4 -> %5 (new: %9), queued %6 -> %7, failures %8")
        .arg(s.done)
        .arg(base.rssKb)
        .arg(s.rssKb)
        .arg(base.fds)
        .arg(s.fds)
        .arg(base.queued)
        .arg(s.queued)
        .arg(s.failures)
        .arg(added.join(QStringLiteral(", ")));
}

} // namespace

class TestLoad : public QObject
{
    Q_OBJECT
private:
    // Runs `batches` batches of `perBatch` operations after one warm-up batch and checks
    // every sample against the one after warm-up.
    void run(const char* what, load::Runner& runner, int perBatch, int batches,
             const std::function<void(int)>& op)
    {
        std::vector<load::Sample> samples;
        int done = 0;
        for (int b = 0; b <= batches; ++b) {
            for (int i = 0; i < perBatch; ++i)
                op(done++);
            // Give descriptors of pipelines still being torn down a moment (bounded) to close.
            if (!samples.empty())
                (void)QTest::qWaitFor([&] { return load::openFds() <= samples.front().fds; }, 1000);
            samples.push_back(runner.sample(done));
        }
        load::printTable(what, samples, 0);
        const load::Sample& base = samples.front();
        for (const load::Sample& s : samples) {
            const QString text = describe(base, s);
            // Descriptors of the previous file may close a little later, never stay open.
            QVERIFY2(s.fds <= base.fds + FdSlack, qPrintable(text));
            if (MemoryIsMeaningful)
                QVERIFY2(s.rssKb - base.rssKb < RssSlackKb, qPrintable(text));
            QVERIFY2(s.queued >= 0 && s.queued <= QueueBound, qPrintable(text));
        }
        QVERIFY2(samples.back().failures == 0, qPrintable(describe(base, samples.back())));
    }

private Q_SLOTS:
    void opensOneAfterAnother()
    {
        const QStringList files{fixturePath("clip_b.mp4"), fixturePath("sar43.mp4"),
                                fixturePath("clip720.mp4")};
        load::Runner runner(files);
        // Batches of whole rounds: every sample is taken with the same file open.
        run("opens", runner, 7 * int(files.size()), 4, [&](int i) { runner.open(i % int(files.size())); });
    }

    void hoversOverTheSeekBar()
    {
        load::Runner runner({fixturePath("long200.mp4")});
        runner.open(0, false);
        const int width = runner.window()->controls().seekProgressBar->width();
        QVERIFY(width > 100);
        // Sweeps across the bar and back, a few pixels a move, so that every move grabs.
        run("hovers", runner, 200, 4, [&](int i) {
            const int span = 2 * (width - 1);
            const int x = (i * 7) % span;
            runner.hover(x < width ? x : span - x);
        });
        const HoverPreview* preview = runner.window()->captureController().existingPreview();
        QVERIFY(preview && preview->isVisible());
    }

    void frameSteps()
    {
        load::Runner runner({fixturePath("clip_b.mp4")});
        runner.open(0);
        runner.pause();
        runner.window()->player().seek(0.5);
        QTRY_COMPARE(shownFrame(runner.window()), 15);
        // The background decoder's pipeline belongs in the count the run is measured against.
        (void)QTest::qWaitFor([&] { return runner.window()->player().frameCacheStats().prefetched > 0; },
                              30000);
        // Twenty frames forward, twenty back: steps that decode and steps from the cache.
        run("steps", runner, 200, 4, [&](int i) { runner.step((i / 20) % 2 == 0); });
    }
};

QTEST_MAIN(TestLoad)
#include "tst_load.moc"
