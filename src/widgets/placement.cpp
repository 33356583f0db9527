#include "widgets/placement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

OuterPlacement::OuterPlacement(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    watchWindowHandle();
}

void OuterPlacement::place(Target target)
{
    m_target = std::move(target);
    const QMargins frame = frameMargins();
    apply(frame);
    // A window that was framed before (shown, hidden, shown again) has its frame already.
    m_pending = frame.isNull();
    m_exposed = false;
}

std::optional<QRect> OuterPlacement::pendingOuter() const
{
    if (!m_pending || !m_target)
        return std::nullopt;
    return m_target(QMargins());
}

QMargins OuterPlacement::frameMargins() const
{
    // Read afresh while the window is on screen (the widget's cached frame lags behind a
    // change of the window manager's extents, as when it maximizes a window without borders);
    // a hidden or minimized window keeps the frame it had on screen.
    const QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle && m_window->isVisible() && !m_window->isMinimized())
        m_lastFrame = handle->frameMargins();
    return m_lastFrame;
}

QRect OuterPlacement::clientFor(const QRect& outer, const QMargins& frame)
{
    return outer.marginsRemoved(frame);
}

QRect OuterPlacement::clientAt(const QPoint& outerTopLeft, const QSize& clientSize, const QMargins& frame)
{
    return QRect(outerTopLeft + QPoint(frame.left(), frame.top()), clientSize);
}

void OuterPlacement::apply(const QMargins& frame)
{
    m_applied = m_target(frame);
    m_appliedFrame = frame;
    m_window->setGeometry(m_applied);
}

void OuterPlacement::watchWindowHandle()
{
    if (QWindow* handle = m_window->windowHandle())
        handle->installEventFilter(this); // several installs of one filter count once
}

bool OuterPlacement::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        if (watched == m_window)
            watchWindowHandle();
        break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
        break;
    default:
        return false;
    }
    if (!m_window)
        return false;
    const QMargins frame = frameMargins(); // also keeps the frame of the window on screen
    if (!m_pending)
        return false;
    if (e->type() == QEvent::Expose && m_window->windowHandle() && m_window->windowHandle()->isExposed())
        m_exposed = true;
    // Before the first expose the window manager may still be reparenting the window, and the
    // frame Qt reports then can be a half-built one; once the window is on screen the window
    // manager's frame extents are in. Correct once, then leave the window to the user.
    if (!m_exposed)
        return false;
    if (!frame.isNull() && frame != m_appliedFrame) {
        m_pending = false;
        apply(frame);
    } else if (e->type() != QEvent::Expose && m_window->geometry() != m_applied) {
        // Moved or resized by someone else, with no frame around it: not ours to correct.
        m_pending = false;
    }
    return false;
}
