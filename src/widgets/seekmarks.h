#pragma once

#include <QWidget>

#include <vector>

class QSlider;

// Marks over a seek bar: the chapters' starts, and the A–B repeat's points with the stretch
// between them. It lies over the bar as a child that the mouse passes through, and follows the
// bar's size; a mark sits where the bar's thumb stands for its time.
class SeekMarks : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Chapter,
        LoopStart,
        LoopEnd
    };
    struct Mark
    {
        double seconds = 0.0;
        Kind kind = Kind::Chapter;
    };

    explicit SeekMarks(QSlider* bar);

    // `duration` in seconds: what the bar's full length stands for.
    void setMarks(std::vector<Mark> marks, double duration);
    const std::vector<Mark>& marks() const { return m_marks; }
    // The x (in the bar's and this widget's coordinates) where a time is marked; -1 without a
    // duration.
    int xForTime(double seconds) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QSlider* m_bar;
    std::vector<Mark> m_marks;
    double m_duration = 0.0;
};
