// Measures Kinovue's still-frame grabs and hover preview on the bench clip (see capture.sh).
//   capturebench capture FILE MODE T...   one line per time: "t ms frame expected"
//   capturebench hover FILE               sweep over a 759-pixel bar, then 20 jumps:
//                                         "sweep|jump x t ms frame expected"
//   capturebench read BMP                 the frame number in a BMP file
// Runs offscreen; the frame number is the clip's barcode (bench/make_media.sh).
#include "app/mainwindow.h"
#include "barcode.h"
#include "capture/capturecontroller.h"
#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "platform/media/player.h"
#include "settings/startupnotice.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

int expectedFrame(double t)
{
    return std::min(599, int(std::floor(t * 30 + 1e-9)));
}

void send(QWidget* bar, QEvent::Type type, int x)
{
    const QPoint global = bar->mapToGlobal(QPoint(x, 10));
    QCursor::setPos(global);
    if (type == QEvent::Enter) {
        QEnterEvent e(QPointF(x, 10), QPointF(x, 10), QPointF(global));
        QCoreApplication::sendEvent(bar, &e);
    } else {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 10), QPointF(global), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    }
}

int captureRun(const QString& file, int mode, const QStringList& times)
{
    capture::CaptureController controller(nullptr);
    controller.setMode(capture::Mode(mode));
    CaptureWindow& form = *controller.captureWindow();
    for (const QString& text : times) {
        const double t = text.toDouble();
        QElapsedTimer timer;
        timer.start();
        const bool ok = controller.captureFrame(file, t);
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("%.3f %.2f %d %d\n", t, ms, ok ? readBarcode(form.Image1->picture()) : -1,
                    expectedFrame(t));
    }
    return 0;
}

int hoverRun(const QString& file)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[keikoku]\r\nOnOff=0\r\n");
    ini.close();
    MainWindow w({file}, dir.path());
    HoverPreview& preview = *w.captureController().preview();
    w.show();
    // Hovering over a paused picture: the playing graph does not compete for the two cores.
    w.pause();
    QProgressBar* bar = w.controls().seekProgressBar;
    bar->setFixedWidth(759);
    for (int i = 0; i < 50 && bar->width() != 759; ++i)
        QCoreApplication::processEvents();
    send(bar, QEvent::Enter, 0);
    const auto measure = [&](const char* kind, int x) {
        QElapsedTimer timer;
        timer.start();
        send(bar, QEvent::MouseMove, x);
        const double ms = timer.nsecsElapsed() / 1e6;
        const double t = w.player().duration() * (double(x) / bar->width());
        std::printf("%s %d %.4f %.2f %d %d\n", kind, x, t, ms, readBarcode(preview.Image2->picture()),
                    expectedFrame(t));
    };
    for (int x = 1; x < 759; ++x)
        measure("sweep", x);
    quint32 seed = 12345;
    for (int i = 0; i < 20; ++i) {
        seed = seed * 1103515245u + 12345u;
        measure("jump", int((seed >> 8) % 759));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "capture")
        return captureRun(args[2], args[3].toInt(), args.mid(4));
    if (args.size() == 3 && args[1] == "hover")
        return hoverRun(args[2]);
    if (args.size() == 3 && args[1] == "read") {
        std::printf("%d\n", readBarcode(QImage(args[2])));
        return 0;
    }
    std::fprintf(stderr, "usage: capturebench capture FILE MODE T... | hover FILE | read BMP\n");
    return 2;
}
