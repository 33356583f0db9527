// Program entry: the single-instance rule, the windows and the hand-over after the loop.
#include "app/handover.h"
#include "app/mainwindow.h"
#include "app/qtjapanese.h"
#include "platform/media/warmup.h"
#include "platform/system/instancechannel.h"
#include "platform/system/instancemutex.h"
#include "playlist/playlist.h"
#include "settings/aboutbox.h"
#include "settings/startupnotice.h"

#include <QApplication>
#include <QIcon>

#include <exception>
#include <memory>

namespace {

const QString MutexName = QStringLiteral("MyUniqueAppMutex_Kinovue");
const QString WindowClass = QStringLiteral("TForm0123456789");

// How long a take-over start waits for its turn while earlier ones start up.
constexpr int TakeOverTurnWaitMs = 30000;

// Asks the running window to close for a take-over, during this start's turn. A window that goes
// without answering (its process ended, or it was closing already) leaves the newest window, if
// any, to be closed instead.
void closeForTakeOver(sys::RunningWindow running)
{
    while (running.sendClose() == sys::RunningWindow::CloseReply::NoAnswer) {
        std::optional<sys::RunningWindow> next = sys::RunningWindow::find(WindowClass);
        if (!next)
            return;
        running = std::move(*next);
    }
}

// What this start does: run as the only instance, take over the running window's place (a start
// with paths), or end at once (it brought the running window forward, or found none).
enum class Start
{
    Alone,
    TakeOver,
    Done
};

Start joinRunningInstance(const sys::InstanceMutex& instanceMutex, const QStringList& arguments,
                          sys::ExclusiveLock& takeOverTurn)
{
    if (!instanceMutex.isValid() || !instanceMutex.alreadyExists())
        return Start::Alone;
    // A start with paths takes over, one at a time, each until its own window is up: so no two
    // take the same window's place, and each finds the window of the one before. The wait is
    // bounded: one stuck before showing its window (behind a message box) makes this start end
    // as one that finds no window.
    if (!arguments.isEmpty()) {
        takeOverTurn = sys::ExclusiveLock::acquire(MutexName, TakeOverTurnWaitMs);
        if (!takeOverTurn.isHeld())
            return Start::Done;
    }
    std::optional<sys::RunningWindow> running = sys::RunningWindow::find(WindowClass);
    if (!running)
        return Start::Done; // not up yet: this start ends silently, its paths are dropped
    if (arguments.isEmpty()) {
        running->setForeground();
        return Start::Done;
    }
    // Blocks until the running instance has written its files and closed (or refused to).
    closeForTakeOver(std::move(*running));
    return Start::TakeOver;
}

// A take-over start hands its first path to its own closed window once its loop ends, once.
class HandOver
{
public:
    HandOver(bool takeOver, const QStringList& arguments, MainWindow* window)
        : m_pending(takeOver), m_path(takeOver ? arguments.first() : QString()), m_window(window)
    {}

    void operator()()
    {
        if (!m_pending)
            return;
        m_pending = false;
        // A path the list cannot hold was refused, with its message, when this instance started.
        if (!Playlist::checkEntry(m_path))
            return;
        // The record points into m_path, which lives as long as this object.
        const HandOverData data = makeHandOverData(m_path);
        // Only the standard library and Qt throw (memory): the path is then lost, not the
        // session that hands it over.
        try {
            m_window->receiveHandOver(&data);
        } catch (const std::exception&) {
        }
    }

private:
    bool m_pending;
    const QString m_path;
    MainWindow* m_window;
};

} // namespace

int main(int argc, char* argv[])
{
    // The decoders' libraries load on the second core while Qt starts and the windows are
    // built.
    const media::WarmUp mediaWarmUp;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kinovue"));
    app.setWindowIcon(QIcon(QStringLiteral(":/kinovue.png")));
    app.setQuitOnLastWindowClosed(false);
    installQtJapanese(app);
    const QStringList arguments = app.arguments().mid(1);

    sys::InstanceMutex instanceMutex = sys::InstanceMutex::create(MutexName);
    sys::ExclusiveLock takeOverTurn;
    const Start start = joinRunningInstance(instanceMutex, arguments, takeOverTurn);
    if (start == Start::Done)
        return 0;
    const bool takeOver = start == Start::TakeOver;

    auto mainWindow = std::make_unique<MainWindow>(arguments);
    // The capture window and the hover preview are made when first used: building them here
    // held back the first picture of a start with a file by tens of milliseconds.
    auto about = std::make_unique<AboutBox>();
    mainWindow->setAboutBox(about.get());
    auto notice = std::make_unique<StartupNotice>(mainWindow.get());
    mainWindow->setStartupNotice(notice.get());

    HandOver handOver(takeOver, arguments, mainWindow.get());

    sys::InstanceServer server;
    server.onForeground = [w = mainWindow.get()] {
        w->showNormal();
        w->raise();
        w->activateWindow();
    };
    // A later start waits for this answer and then reads the list file, so the hand-over is
    // done before answering: otherwise its write could race the next instance's read and
    // lose an entry.
    server.onClose = [&] {
        if (!mainWindow->close())
            return false;
        handOver();
        // Closing: no later request is answered, as by a window that has gone.
        server.close();
        return true;
    };
    server.listen(WindowClass);
    takeOverTurn.unlock();

    // The desktop's media controls: only the running instance holds their name, from here until
    // its window closes (a take-over start gets here once the window before it has closed).
    mainWindow->publishMediaControls();

    QObject::connect(mainWindow.get(), &MainWindow::closed, &app, &QCoreApplication::quit);
    mainWindow->show();
    const int result = app.exec();

    handOver();
    if (!takeOver) {
        instanceMutex.release();
    }
    instanceMutex.close();

    notice.reset();
    mainWindow.reset();
    return result;
}
