// The settings file: read once at creation, written on every close request.
#include "app/mainwindow.h"

#include "playlist/playlist.h"
#include "settings/settings.h"
#include "widgets/knob.h"
#include "widgets/messages.h"

#include <QDir>

void MainWindow::loadSettings()
{
    m_settings = readSettings(settingsPath());
    ui.rateDial->setPosition(m_settings.rate);
    ui.volumeDial->setPosition(m_settings.volume);
    prepareToolMenus();
}

bool MainWindow::saveSettings()
{
    const QRect bounds = outerBounds();
    m_settings.left = bounds.left();
    m_settings.top = bounds.top();
    m_settings.width = bounds.width();
    m_settings.height = bounds.height();
    // The first failed write is reported and stops the rest, the list file included.
    if (const sys::FileResult<void> written = writeSettings(settingsPath(), m_settings); !written) {
        reportError(QStringLiteral("ファイル \"%1\" に書き込めません。")
                        .arg(QDir::toNativeSeparators(settingsPath())) +
                    written.error().reason);
        return false;
    }
    return m_playlist->save();
}
