#pragma once

#include <QImage>
#include <QWidget>

namespace capture {

// An image control: holds a bitmap and shows it scaled down to fit (proportions kept, never
// enlarged), either centred or from the top-left corner.
class ImageBox : public QWidget
{
    Q_OBJECT
public:
    explicit ImageBox(bool centred, QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    // The rectangle the picture is drawn into.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_picture;
    bool m_centred;
};

} // namespace capture
