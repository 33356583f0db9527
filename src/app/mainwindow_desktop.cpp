// The window's side of the desktop bridge (the screen saver, the desktop's media controls): it is
// created here and its requests run the window's own commands.
#include "app/mainwindow.h"

#include "app/desktopbridge.h"
#include "widgets/knob.h"

#include <cmath>

void MainWindow::connectDesktop()
{
    m_desktop = std::make_unique<DesktopBridge>(*m_player, *m_playlist, [this] {
        return DesktopBridge::Dials{ui.volumeDial->Position() / 100.0, ui.rateDial->Position() / 10.0};
    });
    DesktopBridge* desktop = m_desktop.get();
    // Every connection has the bridge as its context, so releasing it ends them all.
    connect(ui.volumeDial, &Knob::changed, desktop, &DesktopBridge::update);
    connect(ui.rateDial, &Knob::changed, desktop, &DesktopBridge::update);
    // A closed window no longer answers to the name: a take-over start waits for it.
    connect(this, &MainWindow::closed, desktop, &DesktopBridge::unpublish);

    connect(desktop, &DesktopBridge::raiseRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    connect(desktop, &DesktopBridge::quitRequested, this, [this] { close(); });
    connect(desktop, &DesktopBridge::playRequested, this, [this] { play(); });
    connect(desktop, &DesktopBridge::pauseRequested, this, [this] { pause(); });
    connect(desktop, &DesktopBridge::stopRequested, this, [this] { stop(); });
    connect(desktop, &DesktopBridge::entryRequested, this, [this] { entryChosen(); });
    connect(desktop, &DesktopBridge::openRequested, this,
            [this](const QString& path) { filesDropped({path}); });
    // The dials' own change handling applies the value to the file.
    connect(desktop, &DesktopBridge::volumeRequested, this, [this](double volume) {
        ui.volumeDial->setPosition(static_cast<int>(std::lround(volume * 100)));
    });
    connect(desktop, &DesktopBridge::rateRequested, this,
            [this](double rate) { ui.rateDial->setPosition(static_cast<int>(std::lround(rate * 10))); });
}

void MainWindow::releaseDesktop()
{
    m_desktop.reset();
}

bool MainWindow::publishMediaControls()
{
    return m_desktop && m_desktop->publish();
}

desktop::MediaControls* MainWindow::mediaControls() const
{
    return m_desktop ? m_desktop->mediaControls() : nullptr;
}

sys::ScreenSaverInhibitor* MainWindow::screenSaver() const
{
    return m_desktop ? m_desktop->screenSaver() : nullptr;
}
