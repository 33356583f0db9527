/*
 * Draws marks over a slider and keeps them lined up with its thumb. setMarks() stores the marks
 * with the duration and decides whether the widget shows; painting then asks xForTime() for each
 * mark's column. Nothing positional is cached, so a resize caught by the event filter only has to
 * copy the bar's new size.
 */
#include "widgets/seekmarks.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <optional>

SeekMarks::SeekMarks(QSlider* bar) : QWidget(bar), m_bar(bar)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(bar->rect());
    bar->installEventFilter(this);
    hide(); // until there is something to mark
}

void SeekMarks::setMarks(std::vector<Mark> marks, double duration)
{
    m_marks = std::move(marks);
    // NaN, infinity, zero and negatives all become 0.0, the one value that means no duration; it
    // hides the widget and keeps xForTime() from dividing by zero.
    m_duration = std::isfinite(duration) && duration > 0 ? duration : 0.0;
    setVisible(!m_marks.empty() && m_duration > 0);
    raise();
    update();
}

int SeekMarks::xForTime(double seconds) const
{
    if (m_duration <= 0)
        return -1;
    QStyleOptionSlider option;
    option.initFrom(m_bar);
    option.orientation = m_bar->orientation();
    option.minimum = m_bar->minimum();
    option.maximum = m_bar->maximum();
    // Any position would do, as only the handle's width is used.
    option.sliderPosition = m_bar->minimum();
    const QRect groove =
        m_bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, m_bar);
    const QRect handle =
        m_bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_bar);
    // The thumb's centre travels from half a thumb in from the groove's left to half a thumb in
    // from its right.
    const int span = std::max(0, groove.width() - handle.width());
    // Times outside the media land on the nearer end. With a groove from 0, 200 wide, a 20 wide
    // handle and 25 s of 100 s: 0 + 10 + 0.25 * 180 = 55.
    const double fraction = std::clamp(seconds / m_duration, 0.0, 1.0);
    return groove.left() + handle.width() / 2 + int(std::lround(fraction * span));
}

bool SeekMarks::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_bar && e->type() == QEvent::Resize)
        setGeometry(m_bar->rect());
    return QWidget::eventFilter(watched, e);
}

void SeekMarks::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor chapterColour = palette().color(QPalette::WindowText);
    const QColor loopColour(230, 90, 30);
    std::optional<int> loopStart;
    std::optional<int> loopEnd;
    for (const Mark& mark : m_marks) {
        const int x = xForTime(mark.seconds);
        if (mark.kind == Kind::Chapter) {
            // Short ticks above and below the groove, clear of the thumb's middle.
            painter.setPen(chapterColour);
            painter.drawLine(x, 0, x, height() / 4);
            painter.drawLine(x, height() - 1 - height() / 4, x, height() - 1);
            continue;
        }
        (mark.kind == Kind::LoopStart ? loopStart : loopEnd) = x;
        painter.setPen(QPen(loopColour, 2));
        painter.drawLine(x, 0, x, height() - 1);
    }
    // Needs both points in order; equal or reversed ones get their lines but no band.
    if (loopStart && loopEnd && *loopStart < *loopEnd) {
        QColor band = loopColour;
        band.setAlpha(60);
        painter.fillRect(QRect(QPoint(*loopStart, 0), QPoint(*loopEnd, height() - 1)), band);
    }
}
