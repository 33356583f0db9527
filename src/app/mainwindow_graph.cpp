// Opening a playlist entry, tearing the graph down, and the transport buttons.
#include "app/mainwindow.h"

#include "player/pathsplit.h"
#include "player/playersession.h"
#include "playlist/playlist.h"
#include "widgets/knob.h"
#include "widgets/messages.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

void MainWindow::playCurrentEntry()
{
    if (m_playlist->count() == 0)
        return;
    clearGraph();
    const QString path = m_playlist->current();
    if (!m_session->open(path, ui.Panel_Video, ui.CheckBox_KeepAspect->isChecked())) {
        showInfoMessage(this, path + QLatin1Char('\r') + QStringLiteral("は開けません"));
        m_playlist->dropCurrent();
        m_playlist->save();
        return;
    }

    const PathParts parts = splitPath(path);
    setWindowTitle(parts.folder);
    setStatusText(2, parts.name);
    const QSize size = m_session->videoSize();
    setStatusText(0, size.width() < 1 || size.height() < 1
                         ? QString()
                         : QStringLiteral("%1×%2").arg(size.width()).arg(size.height()));
    const int seconds = static_cast<int>(m_session->duration()); // truncated
    // A shorter range moves the bar's value into it; that is no seek of the new file.
    m_updatingBars = 1;
    ui.TrackBar1->setMaximum(seconds);
    m_updatingBars = 0;
    ui.ProgressBar1->setMaximum(seconds);

    stop();
    play();
    applyVolume(ui.knbOnryo->Position());
    applyRate(ui.knbSokudo->Position());
}

void MainWindow::entryChosen()
{
    playCurrentEntry();
}

void MainWindow::clearGraph()
{
    ui.Timer1->stop();
    for (int i = 0; i < 3; ++i)
        setStatusText(i, QString());
    m_session->clear();
}

void MainWindow::releaseGraph()
{
    clearGraph();
    m_session->close();
}

void MainWindow::play()
{
    if (m_session->play())
        ui.Timer1->start();
}

void MainWindow::pause()
{
    m_session->pause();
}

void MainWindow::stop()
{
    if (!m_session->hasGraph())
        return;
    m_session->stop();
    m_updatingBars = 1;
    ui.TrackBar1->setValue(0);
    m_updatingBars = 0;
}
