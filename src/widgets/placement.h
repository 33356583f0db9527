#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

// Places a top-level window by its outer rectangle, the window manager's frame included.
// Qt sizes and moves the client area, and a window manager's frame is known only once it has
// framed the window: until then the client takes the outer rectangle as if there were no
// frame, and the placement is corrected once, as soon as the frame extents arrive. Without a
// window manager there is no frame and nothing to correct. UI thread only.
class OuterPlacement : public QObject
{
public:
    // The client rectangle wanted for the given frame margins.
    using Target = std::function<QRect(const QMargins& frame)>;

    explicit OuterPlacement(QWidget* window);

    // Applies `target` now with the frame as far as it is known, and again once the window
    // manager has framed the window, unless the window was moved or resized meanwhile.
    void place(Target target);
    // The outer rectangle the placement asked for while the frame is still awaited.
    std::optional<QRect> pendingOuter() const;
    // The window's frame margins as the window system reports them (zero before framing and
    // without a window manager); those it had on screen while it is hidden or minimized.
    QMargins frameMargins() const;

    // Client rectangles for the usual placements.
    static QRect clientFor(const QRect& outer, const QMargins& frame);
    static QRect clientAt(const QPoint& outerTopLeft, const QSize& clientSize, const QMargins& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void apply(const QMargins& frame);
    void watchWindowHandle();

    QPointer<QWidget> m_window;
    Target m_target;
    bool m_pending = false;
    bool m_exposed = false;
    QMargins m_appliedFrame;
    mutable QMargins m_lastFrame;
    QRect m_applied;
};
