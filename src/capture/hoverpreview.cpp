#include "capture/hoverpreview.h"

#include "platform/media/probe.h"

#include <QDateTime>
#include <QFileInfo>

// The probe the preview keeps open on the playing file, and what the file looked like on
// disk when it was opened: a changed path, size or time stamp opens it anew.
struct HoverPreview::Kept
{
    QString path;
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    media::MediaProbe probe;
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

void HoverPreview::showStatus(const QString&) {}

void HoverPreview::setPicture(const QImage& image)
{
    Image2->setPicture(image);
}

media::MediaProbe* HoverPreview::keptProbe(const QString& path)
{
    const QFileInfo info(path);
    const bool exists = info.exists();
    const qint64 size = exists ? info.size() : 0;
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    if (!m_kept || m_kept->path != path || m_kept->exists != exists || m_kept->size != size ||
        m_kept->modified != modified) {
        m_kept.reset();
        auto kept = std::make_unique<Kept>();
        kept->path = path;
        kept->exists = exists;
        kept->size = size;
        kept->modified = modified;
        // A file that does not open stays kept with its failure, which every grab reports.
        (void)kept->probe.open(path);
        m_kept = std::move(kept);
    }
    return &m_kept->probe;
}

const media::MediaProbe* HoverPreview::probe() const
{
    return m_kept ? &m_kept->probe : nullptr;
}
