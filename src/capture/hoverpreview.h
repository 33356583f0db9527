#pragma once

#include "capture/grabber.h"
#include "capture/imagebox.h"

#include <QWidget>

#include <memory>

// The hover preview: a small borderless window above the progress bar.
class HoverPreview : public QWidget, public capture::GrabHost
{
    Q_OBJECT
public:
    explicit HoverPreview(QWidget* parent = nullptr);
    ~HoverPreview() override;

    capture::ImageBox* Image2 = nullptr;

    // GrabHost: the status text is built and shown nowhere.
    void showStatus(const QString& text) override;
    void setPicture(const QImage& image) override;
    media::MediaProbe* keptProbe(const QString& path) override;

    // For observers: the grabs asked of the preview and the time of the last one.
    int GrabCount = 0;
    double LastGrabTime = -1;
    // The kept probe (nullptr before the first grab), for measurements.
    const media::MediaProbe* probe() const;

private:
    struct Kept;
    std::unique_ptr<Kept> m_kept;
};
