// The rate and volume dials and the output level meter.
#include "app/mainwindow.h"

#include "platform/media/player.h"
#include "player/dials.h"
#include "widgets/knob.h"

#include "platform/audio/outputmeter.h"

#include <QProgressBar>

using namespace media;

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

void MainWindow::resetVolumeDial()
{
    m_settings.volume = 50;
    ui.volumeDial->setPosition(50);
    ui.volumeDial->setToolTip(volumeHint(50));
}

void MainWindow::resetRateDial()
{
    m_settings.rate = 10;
    ui.rateDial->setPosition(10);
    ui.rateDial->setToolTip(ratePhrase());
}

void MainWindow::applyVolume(int v)
{
    if (!m_player->isOpen())
        return;
    m_player->setVolume(volumeForLevel(v));
    m_settings.volume = v;
    ui.volumeDial->setToolTip(volumeHint(v));
}

void MainWindow::applyRate(int v)
{
    if (!m_player->isOpen())
        return;
    m_player->setRate(ui.rateDial->Position() / 10.0);
    m_settings.rate = v;
    ui.rateDial->setToolTip(rateHint(v / 10.0));
    ui.rateDial->setLineColor(ui.rateDial->Position() == 10 ? QColor(0, 0, 0x80) : QColor(255, 99, 71));
}

void MainWindow::volumeDialPressed(Qt::MouseButtons buttons)
{
    if (buttons & Qt::MiddleButton)
        ui.volumeDial->setPosition(0); // mute, applied through the change event
}

void MainWindow::rateDialPressed(Qt::MouseButtons buttons)
{
    if (buttons & Qt::MiddleButton)
        ui.rateDial->setPosition(10); // normal speed
}

void MainWindow::volumeDialWheel(int wheelDelta)
{
    ui.volumeDial->setPosition(ui.volumeDial->Position() + 5 * sign(wheelDelta));
    applyVolume(ui.volumeDial->Position());
}

void MainWindow::rateDialWheel(int wheelDelta)
{
    ui.rateDial->setPosition(ui.rateDial->Position() + sign(wheelDelta));
    applyRate(ui.rateDial->Position());
}

void MainWindow::bindOutputMeter()
{
    // Bound to the output that is the default now; without a sound server the bars stay at 0.
    m_meter.reset();
#ifndef KINOVUE_NO_METER
    m_meter = audio::OutputMeter::create();
#endif
}

void MainWindow::updateMeter()
{
    if (!m_meter)
        return;
    const std::vector<float> peaks = m_meter->channelsPeakValues();
    if (peaks.empty())
        return;
    // A one-channel output shows on both bars.
    ui.leftLevelBar->setValue(meterLevel(peaks[0]));
    ui.rightLevelBar->setValue(meterLevel(peaks.size() > 1 ? peaks[1] : peaks[0]));
}
