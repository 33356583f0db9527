/*
 * Puts a still picture of a file into a small tooltip window that takes no focus. Both grab calls
 * pass this object to the capture functions as their host, which receives pictures through
 * setPicture and supplies an open detector through keptDetector. The detector outlives a single
 * grab, so repeated requests for an unchanged file share one opening.
 */
#include "capture/hoverpreview.h"

#include "platform/media/mediadet.h"

#include <QDateTime>
#include <QFileInfo>

// The detector the preview keeps open on the playing file, and what the file looked like on
// disk when it was opened: a changed path, size or time stamp opens it anew.
struct HoverPreview::Kept
{
    QString path;
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    media::HResult openResult = media::S_OK;
    std::unique_ptr<media::MediaDet> detector;
};

HoverPreview::HoverPreview(QWidget* parent)
    : QWidget(parent,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Form_Capture2"));
    setWindowTitle(QStringLiteral("Kinovue Preview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);
    // startUp: Image2 fills the client area; proportional, drawn from the top-left corner.
    Image2 = new capture::ImageBox(false, this);
    Image2->setObjectName(QStringLiteral("Image2"));
    setFixedSize(200, 112);
    // Set once: the window size is fixed, so the child needs no resize handling.
    Image2->setGeometry(rect());
}

// Defined here because destroying m_kept needs the complete Kept type.
HoverPreview::~HoverPreview() = default;

bool HoverPreview::grabByRenderer(const QString& path, media::VideoRendererKind kind, double seconds)
{
    return capture::captureByRenderer(*this, path, kind, seconds);
}

bool HoverPreview::grabByDetector(const QString& path, double seconds)
{
    return capture::captureByMediaDet(*this, path, seconds);
}

void HoverPreview::showStatus(const QString&) {}

void HoverPreview::setPicture(const QImage& image)
{
    Image2->setPicture(image);
}

media::MediaDet* HoverPreview::keptDetector(const QString& path, media::HResult& openResult)
{
    const QFileInfo info(path);
    const bool exists = info.exists();
    // A missing file gets fixed values, so asking again for the same missing path still matches
    // the kept entry.
    const qint64 size = exists ? info.size() : 0;
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    if (!m_kept || m_kept->path != path || m_kept->exists != exists || m_kept->size != size ||
        m_kept->modified != modified) {
        // Frees the old detector before the new one opens, so the two never coexist.
        m_kept.reset();
        auto kept = std::make_unique<Kept>();
        kept->path = path;
        kept->exists = exists;
        kept->size = size;
        kept->modified = modified;
        kept->detector = std::make_unique<media::MediaDet>();
        // A failed opening is kept too, and its result is returned again until the path or the
        // file's state on disk changes.
        kept->openResult = kept->detector->put_Filename(path);
        m_kept = std::move(kept);
    }
    openResult = m_kept->openResult;
    // Still owned by m_kept: the pointer dies when a later call replaces the entry.
    return m_kept->detector.get();
}

const media::MediaDet* HoverPreview::detector() const
{
    return m_kept ? m_kept->detector.get() : nullptr;
}
