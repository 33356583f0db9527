// The main window's capture commands: capture mode, capture button, hover preview.
#include "app/dialogs.h"
#include "app/unit1.h"
#include "capture/capt.h"
#include "platform/media/filtergraph.h"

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
void placePreview(const QPoint& cursor, const QProgressBar* bar)
{
    QRect r(cursor.x(), cursor.y() - Form_Capture2->height() - bar->height(), Form_Capture2->width(),
            Form_Capture2->height());
    if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->geometry();
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    }
    Form_Capture2->move(r.topLeft());
}

} // namespace

void TForm0123456789::acSaveExecute(QObject*)
{
    gamenCapture(nullptr, 9999);
}

void TForm0123456789::gamenCapture(QObject*, int sOrc)
{
    if (!F_MediaPosition)
        return;
    double position = 0;
    F_MediaPosition->currentPosition(position);
    try {
        CaptureFrame(F_sFileName, sOrc, position);
    } catch (...) {
        reportError(errorText(std::current_exception()));
    }
}

// Callers catch what the grab raises: the move handler discards it, the others report it.
void TForm0123456789::gamenCapture2(QObject*, int sOrc, double jikan)
{
    if (!F_MediaPosition)
        return;
    PreviewFrame(F_sFileName, sOrc, jikan);
}

void TForm0123456789::pmVMR9Click(QObject*)
{
    CaptureMode = 0;
    tbSelect->setText(pmVMR9->text());
}

void TForm0123456789::pmVMR7Click(QObject*)
{
    CaptureMode = 1;
    tbSelect->setText(pmVMR7->text());
}

void TForm0123456789::pmVideoClick(QObject*)
{
    CaptureMode = 2;
    tbSelect->setText(pmVideo->text());
}

void TForm0123456789::pmMediaClick(QObject*)
{
    CaptureMode = 3;
    tbSelect->setText(pmMedia->text());
}

// The context menu's items take their captions from the tool bar's menu too.
void TForm0123456789::pmSubSeleVMR9Click(QObject* sender)
{
    pmVMR9Click(sender);
    pmSelectVMR->setTitle(tbSelect->text());
}

void TForm0123456789::pmSubSeleVMR7Click(QObject* sender)
{
    pmVMR7Click(sender);
    pmSelectVMR->setTitle(tbSelect->text());
}

void TForm0123456789::pmSubSeleBideoClick(QObject* sender)
{
    pmVideoClick(sender);
    pmSelectVMR->setTitle(tbSelect->text());
}

void TForm0123456789::pmSubSeleMediaClick(QObject* sender)
{
    pmMediaClick(sender);
    pmSelectVMR->setTitle(tbSelect->text());
}

void TForm0123456789::ProgressBar1MouseEnter(QObject*)
{
    if (!F_GraphBuilder)
        return;
    const QPoint cursor = QCursor::pos();
    LastHoverX = cursor.x();
    if (!MediaLoaded)
        return;
    EnsurePreviewForm();
    Form_Capture2->show();
    placePreview(cursor, ProgressBar1);
    // Entering shows the start of the file, wherever the pointer enters.
    try {
        gamenCapture2(nullptr, 9999, 0);
    } catch (...) {
        reportError(errorText(std::current_exception()));
    }
}

void TForm0123456789::ProgressBar1MouseMove(QObject*, int x, int)
{
    if (!F_GraphBuilder || !Form_Capture2 || !Form_Capture2->isVisible())
        return;
    const QPoint cursor = QCursor::pos();
    // A purely vertical movement neither moves the preview nor grabs.
    if (cursor.x() == LastHoverX)
        return;
    placePreview(cursor, ProgressBar1);
    // Every error here is discarded; LastHoverX then stays, so the same X is tried again.
    try {
        if (!F_GraphBuilder)
            return;
        const int width = ProgressBar1->width();
        if (width == 0)
            return;
        const double jikan = F_fDuration * (double(x) / width);
        gamenCapture2(nullptr, 9999, jikan);
        LastHoverX = cursor.x();
    } catch (...) {
    }
}

void TForm0123456789::ProgressBar1MouseLeave(QObject*)
{
    if (Form_Capture2)
        Form_Capture2->hide();
}
