#pragma once

#include <QProgressBar>

// A progress bar whose empty range (minimum == maximum, as before any file is open or for a clip
// shorter than a second) shows an empty bar. QProgressBar shows a busy indicator for that range,
// which the style animates at 60 frames a second for as long as the bar is on screen: the whole
// window repainted continuously while the player sits idle.
class SeekProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};
