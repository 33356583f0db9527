#pragma once

// Drives the real main window through long runs of one operation (opening files, hovering
// over the seek bar, frame steps) and samples what the process holds between batches: resident
// memory, open file descriptors and the events waiting in the UI thread's queue. Shared by
// tests/faults/tst_load.cpp (short runs) and bench/loadbench.cpp (long runs).
#include "app/mainwindow.h"
#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "windowtest.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace load {

struct Sample
{
    int done = 0;          // operations so far
    qint64 rssKb = 0;      // VmRSS
    int fds = 0;           // entries of /proc/self/fd
    QStringList fdTargets; // what they point at ("socket:[…]", "anon_inode:[eventfd]", paths)
    int queued = 0;        // events delivered before a marker posted at sampling time
    int failures = 0;      // operations whose result did not show within their bound
};

inline qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// What each open descriptor points at, sorted, the listing's own included: a failure can name
// what was left open.
inline QStringList openFdTargets()
{
    QStringList targets;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return targets;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        char target[512];
        const QByteArray link = QByteArray("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0)
            targets << QString::fromLocal8Bit(target, int(n));
    }
    ::closedir(dir);
    targets.sort();
    return targets;
}

inline int openFds()
{
    return int(openFdTargets().size()) - 1; // the listing's own descriptor
}

// How many events the UI thread delivers before one posted now reaches its receiver: what
// was queued ahead of it, plus what those sent on their way. Qt has no public count of its
// posted-event queue; a queue that grows shows here as a growing number.
class QueueProbe : public QObject
{
public:
    int measure()
    {
        m_count = 0;
        m_arrived = false;
        QCoreApplication::instance()->installEventFilter(this);
        QCoreApplication::postEvent(this, new QEvent(markerType()));
        QElapsedTimer clock;
        clock.start();
        while (!m_arrived && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::instance()->removeEventFilter(this);
        return m_arrived ? m_count : -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (watched != this)
            ++m_count;
        return false;
    }
    bool event(QEvent* e) override
    {
        if (e->type() != markerType())
            return QObject::event(e);
        m_arrived = true;
        return true;
    }

private:
    static QEvent::Type markerType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    int m_count = 0;
    bool m_arrived = false;
};

// The main window in a private folder with `files` as its list; nothing opened yet.
class Runner
{
public:
    explicit Runner(const QStringList& files)
    {
        // Away from where the bar will be, so that the window gets no enter event of its own.
        QCursor::setPos(QPoint(0, 0));
        m_fx.writeFile(m_fx.listPath(), WindowFixture::listBytes(files));
        m_window = m_fx.create();
    }
    ~Runner() { m_window.reset(); }

    MainWindow* window() const { return m_window.get(); }

    Sample sample(int done)
    {
        // Whatever was deleted later is gone before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Sample s;
        s.done = done;
        s.queued = m_probe.measure();
        s.rssKb = residentKb();
        s.fds = openFds();
        s.fdTargets = openFdTargets();
        s.failures = m_failures;
        return s;
    }

    // Opens list entry `index` as the user's selection does and waits for its first picture
    // (the frame barcode when `barcoded`, else a known picture size).
    void open(int index, bool barcoded = true)
    {
        m_window->controls().playlistBox->setCurrentIndex(index);
        m_window->entryChosen();
        MainWindow* w = m_window.get();
        const bool shown = barcoded ? QTest::qWaitFor([&] { return shownFrame(w) >= 0; })
                                    : QTest::qWaitFor([&] { return w->player().videoSize().width() > 0; });
        if (!shown)
            ++m_failures;
    }

    // One pointer movement over the seek bar at `x` (entering it first): the preview grabs the
    // frame there.
    void hover(int x)
    {
        QProgressBar* bar = m_window->controls().seekProgressBar;
        const QPoint local(qBound(0, x, bar->width() - 1), bar->height() / 2);
        const QPoint global = bar->mapToGlobal(local);
        QCursor::setPos(global);
        const HoverPreview* preview = m_window->captureController().existingPreview();
        if (!preview || !preview->isVisible()) {
            QEnterEvent enter{QPointF(local), QPointF(local), QPointF(global)};
            QCoreApplication::sendEvent(bar, &enter);
        }
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QCoreApplication::processEvents();
    }

    // Pauses where the window is: the start of frame steps.
    void pause()
    {
        m_window->pause();
        (void)QTest::qWaitFor([&] { return shownFrame(m_window.get()) >= 0; });
    }

    // One frame step (Alt+Left or Alt+Right), waited for until the picture shows it.
    void step(bool forward)
    {
        const int before = shownFrame(m_window.get());
        QTest::keyClick(m_window.get(), forward ? Qt::Key_Right : Qt::Key_Left, Qt::AltModifier);
        const int expected = before + (forward ? 1 : -1);
        if (!QTest::qWaitFor([&] { return shownFrame(m_window.get()) == expected; }))
            ++m_failures;
    }

private:
    WindowFixture m_fx;
    std::unique_ptr<MainWindow> m_window;
    QueueProbe m_probe;
    int m_failures = 0;
};

// Prints one row per sample and a verdict per column: flat, or the growth from the first
// sample after warm-up (`warmup` is the index of that sample).
inline void printTable(const char* what, const std::vector<Sample>& samples, size_t warmup)
{
    std::printf("%s\n%10s %10s %6s %7s %9s\n", what, "ops", "RSS KiB", "fds", "queued", "failures");
    for (const Sample& s : samples)
        std::printf("%10d %10lld %6d %7d %9d\n", s.done, s.rssKb, s.fds, s.queued, s.failures);
    if (samples.size() <= warmup)
        return;
    const Sample& base = samples[warmup];
    const Sample& last = samples.back();
    qint64 rssMax = base.rssKb;
    int fdsMax = base.fds, queuedMax = base.queued;
    for (size_t i = warmup; i < samples.size(); ++i) {
        rssMax = std::max(rssMax, samples[i].rssKb);
        fdsMax = std::max(fdsMax, samples[i].fds);
        queuedMax = std::max(queuedMax, samples[i].queued);
    }
    std::printf("after warm-up (%d ops): RSS %+lld KiB (max %+lld), fds %+d (max %+d), queued max %d: %s\n\n",
                base.done, last.rssKb - base.rssKb, rssMax - base.rssKb, last.fds - base.fds,
                fdsMax - base.fds, queuedMax,
                (fdsMax == base.fds && rssMax - base.rssKb < 8 * 1024) ? "flat" : "GROWTH");
}

} // namespace load
