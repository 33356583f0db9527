#pragma once

#include <QProgressBar>

// A progress bar whose empty range (minimum == maximum, as before any file is open or for a clip
// shorter than a second) shows an empty bar. QProgressBar shows a busy indicator for that range,
// which the style animates at 60 frames a second for as long as the bar is on screen: the whole
// window repainted continuously while the player sits idle.
// It also tells what the mouse does over it (the seek and the hover preview follow it): a press
// with the buttons then down and its x, the pointer coming in, moving over it (with mouse tracking
// on, also with no button down) and leaving.
class SeekProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

Q_SIGNALS:
    void pressed(Qt::MouseButtons buttons, int x);
    void entered();
    void hovered(int x, int y);
    void left();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;
};
