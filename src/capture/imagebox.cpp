/*
 * Paints a stored image, working out its rectangle afresh at each paint so that it follows the
 * widget's current size.
 */
#include "capture/imagebox.h"

#include <QPainter>

namespace capture {

ImageBox::ImageBox(bool centred, QWidget* parent) : QWidget(parent), m_centred(centred) {}

void ImageBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

QRect ImageBox::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    QSize size = m_picture.size();
    // One side too large is enough to shrink both: 1920x1080 in a 200x112 box becomes 199x112,
    // while 100x50 stays as it is.
    if (size.width() > width() || size.height() > height())
        size = size.scaled(this->size(), Qt::KeepAspectRatio);
    if (!m_centred)
        return QRect(QPoint(0, 0), size);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_picture);
}

} // namespace capture
