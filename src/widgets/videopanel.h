#pragma once

#include <QLabel>

#include <functional>

// The panel the picture is shown in. It tells what the mouse does over it as signals: a press
// of any button, its release, a click (a left press and release over the panel, a double click
// between them cancelling it), a double click, and its new size.
class VideoPanel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // True while the picture shown for the panel covers the whole screen (full screen) and so
    // stands for the panel: a release anywhere then completes a click. Unset, never.
    void setCoversScreen(std::function<bool()> coversScreen);

Q_SIGNALS:
    void pressed(Qt::MouseButton button);
    void released(Qt::MouseButton button);
    void clicked();
    void doubleClicked(Qt::MouseButton button);
    void resized(QSize size);

protected:
    bool event(QEvent* e) override;

private:
    std::function<bool()> m_coversScreen;
    // A left press over the panel that a release may still complete into a click.
    bool m_leftPressed = false;
};
