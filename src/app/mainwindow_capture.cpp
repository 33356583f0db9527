// The main window's capture commands: capture mode, capture button, hover preview.
#include "app/mainwindow.h"
#include "capture/capturecontroller.h"
#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "platform/media/player.h"
#include "widgets/messages.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace {

// A grab error that is not one of the designed failures, for the standard error report.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("キャプチャ中にエラーが発生しました");
}

// The preview's top-left corner: at the pointer, its bottom edge a bar's height above it, kept
// inside the screen under the pointer (near the bar's right end it turns back from the edge).
// The preview has no frame, so its outer rectangle is its own.
void placePreview(QWidget* preview, const QPoint& cursor, const QProgressBar* bar)
{
    QRect r(cursor.x(), cursor.y() - preview->height() - bar->height(), preview->width(), preview->height());
    if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->geometry();
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    }
    preview->move(r.topLeft());
}

} // namespace

void MainWindow::captureCommand()
{
    captureAtPosition();
}

void MainWindow::captureAtPosition()
{
    if (!m_player->isOpen())
        return;
    try {
        m_capture->captureFrame(m_player->path(), m_player->position());
    } catch (...) {
        reportError(errorText(std::current_exception()));
    }
}

// Callers catch what the grab raises: the move handler discards it, the others report it.
void MainWindow::previewFrameAt(double seconds)
{
    if (!m_player->isOpen())
        return;
    m_capture->previewFrame(m_player->path(), seconds);
}

QAction* MainWindow::captureModeItem(capture::Mode mode) const
{
    QAction* const items[] = {ui.pmVMR9, ui.pmVMR7, ui.pmVideo, ui.pmMedia};
    return items[static_cast<int>(mode)];
}

void MainWindow::chooseCaptureMode(capture::Mode mode, bool fromContextMenu)
{
    m_capture->setMode(mode);
    // Both menus take their captions from the tool bar's menu.
    ui.tbSelect->setText(captureModeItem(mode)->text());
    if (fromContextMenu)
        ui.pmSelectVMR->setTitle(ui.tbSelect->text());
}

void MainWindow::progressBarEntered()
{
    if (m_player->state() == media::PlayerState::Closed)
        return;
    const QPoint cursor = QCursor::pos();
    m_capture->setLastHoverX(cursor.x());
    if (!m_player->isOpen())
        return;
    HoverPreview* preview = m_capture->preview();
    preview->show();
    placePreview(preview, cursor, ui.ProgressBar1);
    // Entering shows the start of the file, wherever the pointer enters.
    try {
        previewFrameAt(0);
    } catch (...) {
        reportError(errorText(std::current_exception()));
    }
}

void MainWindow::progressBarHovered(int x, int)
{
    HoverPreview* preview = m_capture->existingPreview();
    if (m_player->state() == media::PlayerState::Closed || !preview || !preview->isVisible())
        return;
    const QPoint cursor = QCursor::pos();
    // A purely vertical movement neither moves the preview nor grabs.
    if (cursor.x() == m_capture->lastHoverX())
        return;
    placePreview(preview, cursor, ui.ProgressBar1);
    // Every error here is discarded; the last x then stays, so the same x is tried again.
    try {
        if (m_player->state() == media::PlayerState::Closed)
            return;
        const int width = ui.ProgressBar1->width();
        if (width == 0)
            return;
        const double seconds = m_player->duration() * (double(x) / width);
        previewFrameAt(seconds);
        m_capture->setLastHoverX(cursor.x());
    } catch (...) {
    }
}

void MainWindow::progressBarLeft()
{
    if (HoverPreview* preview = m_capture->existingPreview())
        preview->hide();
}
