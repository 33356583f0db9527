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
class TForm_Capture : public QWidget, public capture::GrabHost
{
    Q_OBJECT
public:
    explicit TForm_Capture(QWidget* parent = nullptr);
    ~TForm_Capture() override;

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

    bool CaptureByRenderer(const QString& path, media::VideoRendererKind kind, double seconds);
    bool CaptureByMediaDet(const QString& path, double seconds);
    void Image1_to_Image2(int haba, int taka);

    void Button_SaveAsClick(QObject* sender);
    void Button_CopyClick(QObject* sender);
    void btnGenSaveClick(QObject* sender);
    void btnGenCopyClick(QObject* sender);

    // GrabHost
    void ShowStatus(const QString& text) override;
    void setPicture(const QImage& image) override;

    // Where the save commands get the file name from: by default SaveDialog1 (empty when the
    // user cancels). Tests put a function of their own here.
    std::function<QString(TForm_Capture*)> askFileName;

    // Where the window's outer top-left corner goes each time it is shown; unset, it stays where
    // it is.
    void setAnchor(std::function<QPoint()> corner) { m_anchor = std::move(corner); }
    // The image area: the client area less the button strip and the status bar.
    QSize areaSize() const { return m_areaSize; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormShow();
    void measureArea();
    QString runSaveDialog();
    void saveBitmap(const QImage& image, const QString& path);
    void copyBitmap(const QImage& image);

    OuterPlacement* m_placement = nullptr; // a child object
    std::function<QPoint()> m_anchor;
    QSize m_areaSize;
};

// The hover preview: a small borderless window above the progress bar.
class TForm_Capture2 : public QWidget, public capture::GrabHost
{
    Q_OBJECT
public:
    explicit TForm_Capture2(QWidget* parent = nullptr);
    ~TForm_Capture2() override;

    capture::ImageBox* Image2 = nullptr;

    bool CaptureByRenderer(const QString& path, media::VideoRendererKind kind, double seconds);
    bool CaptureByMediaDet(const QString& path, double seconds);

    // GrabHost: the status text is built and shown nowhere.
    void ShowStatus(const QString& text) override;
    void setPicture(const QImage& image) override;
    media::MediaDet* keptDetector(const QString& path, media::HResult& openResult) override;

    // For observers: the grabs asked of the preview and the time of the last one.
    int GrabCount = 0;
    double LastGrabTime = -1;
    // The kept detector (nullptr before the first grab), for measurements.
    const media::MediaDet* detector() const;

private:
    struct Kept;
    std::unique_ptr<Kept> m_kept;
};
