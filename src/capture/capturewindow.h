#pragma once

#include "capture/grabber.h"
#include "capture/imagebox.h"

#include <QWidget>

#include <functional>
#include <memory>

class OuterPlacement;
class QFileDialog;
class QPushButton;
class QStatusBar;

// The still-frame capture window: the grabbed frame, the grab's progress in the status bar,
// and save and copy at the frame's own size or at the size of the image area.
class CaptureWindow : public QWidget, public capture::GrabHost
{
    Q_OBJECT
public:
    explicit CaptureWindow(QWidget* parent = nullptr);
    ~CaptureWindow() override;

    capture::ImageBox* Image1 = nullptr;
    // Never shown: receives the window-size copy before it is saved or copied.
    capture::ImageBox* Image2 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button_SaveAs = nullptr;
    QPushButton* Button_Copy = nullptr;
    QPushButton* btnGenSave = nullptr;
    QPushButton* btnGenCopy = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    void copyToAreaSize(int boxWidth, int boxHeight);

    void saveAtAreaSize();
    void copyAtAreaSize();
    void saveAtFrameSize();
    void copyAtFrameSize();

    // GrabHost
    void showStatus(const QString& text) override;
    void setPicture(const QImage& image) override;

    // Where the save commands get the file name from: by default SaveDialog1 (empty when the
    // user cancels). Tests put a function of their own here.
    std::function<QString(CaptureWindow*)> askFileName;

    // Where the window's outer top-left corner goes each time it is shown; unset, it stays where
    // it is.
    void setAnchor(std::function<QPoint()> corner) { m_anchor = std::move(corner); }
    // The image area: the client area less the button strip and the status bar.
    QSize areaSize() const { return m_areaSize; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void firstShown();
    void measureArea();
    QString runSaveDialog();
    void saveBitmap(const QImage& image, const QString& path);
    void copyBitmap(const QImage& image);

    OuterPlacement* m_placement = nullptr; // a child object
    std::function<QPoint()> m_anchor;
    QSize m_areaSize;
};
