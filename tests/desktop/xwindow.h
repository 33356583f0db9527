#pragma once

// Geometry as the X server has it, read with xwininfo and xprop: what the user sees on the
// screen, the window manager's frame included, independent of what Qt believes.
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace xwin {

inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline long field(const QString& text, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\w+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLong(nullptr, 0) : 0;
}

struct Info
{
    bool ok = false;
    QRect rect; // outside edges, border included, in root coordinates
    bool viewable = false;
    unsigned long root = 0;
    unsigned long parent = 0;
};

inline Info info(unsigned long id)
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-stats"),
                                                         QStringLiteral("-id"), QString::number(id)});
    Info i;
    if (!out.contains(QStringLiteral("Absolute upper-left X")))
        return i;
    const int border = int(field(out, QStringLiteral("Border width")));
    // xwininfo gives the inside corner of the border; the border lies around width x height.
    i.rect = QRect(int(field(out, QStringLiteral("Absolute upper-left X"))) - border,
                   int(field(out, QStringLiteral("Absolute upper-left Y"))) - border,
                   int(field(out, QStringLiteral("Width"))) + 2 * border,
                   int(field(out, QStringLiteral("Height"))) + 2 * border);
    i.viewable = out.contains(QStringLiteral("IsViewable"));
    i.root = field(out, QStringLiteral("Root window id"));
    i.parent = field(out, QStringLiteral("Parent window id"));
    i.ok = true;
    return i;
}

// The window's outer rectangle on the screen: its top-most ancestor below the root (the
// window manager's frame), or the window itself when nothing frames it.
inline QRect outerRect(const QWidget* window)
{
    unsigned long id = window->winId();
    Info i = info(id);
    while (i.ok && i.parent && i.parent != i.root) {
        id = i.parent;
        i = info(id);
    }
    return i.ok ? i.rect : QRect();
}

// The client window's own rectangle on the screen.
inline QRect clientRect(const QWidget* window)
{
    return info(window->winId()).rect;
}

// _NET_FRAME_EXTENTS of a client window as left, right, top, bottom; empty when not set.
inline QList<int> frameExtents(const QWidget* window)
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                                      QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(out);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

inline QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Real pointer and keyboard input through the X server (XTEST), as a user gives it.
// The window the window manager has made the active one (_NET_ACTIVE_WINDOW), or 0.
inline unsigned long activeWindow()
{
    const QString text = run(QStringLiteral("xprop"), {"-root", "_NET_ACTIVE_WINDOW"});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("# (0x[0-9a-fA-F]+)")).match(text);
    return m.hasMatch() ? m.captured(1).toULong(nullptr, 16) : 0;
}

inline void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

} // namespace xwin
