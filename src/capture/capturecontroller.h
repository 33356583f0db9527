#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class CaptureWindow;
class HoverPreview;
class QWidget;

namespace capture {

class FrameRangeExport;
struct GrabOutcome;

// How frames are grabbed; the numbers are the order of the capture-mode menus.
enum class Mode
{
    Vmr9 = 0,
    Vmr7 = 1,
    VideoRenderer = 2,
    MediaDetector = 3
};

// What the hover preview needs to know of the player when the pointer is over the seek bar.
struct PlayingFile
{
    bool loaded = false; // a file was given to the player (opened or not)
    bool open = false;   // and it opened
    QString path;
    double duration = 0;
};

// Owns the capture window, the hover preview and the range export, grabs frames into them in the chosen mode,
// and follows the pointer over the seek bar with the preview.
class CaptureController
{
public:
    // `ownerCorner` gives the main window's outer top-left corner, where the capture window's own
    // outer corner goes whenever it is shown.
    explicit CaptureController(std::function<QPoint()> ownerCorner);
    ~CaptureController();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    // Created on first use.
    CaptureWindow* captureWindow();
    HoverPreview* preview();
    // nullptr until first used.
    HoverPreview* existingPreview() const { return m_preview.get(); }
    // Saving every frame of an A–B range into a folder; created on first use.
    FrameRangeExport* rangeExport();

    // Grab the frame of `path` at `seconds` into the capture window (shown first) or into the
    // preview. True when a picture was loaded. A grab error that the capture window's status line
    // does not tell is reported in a message box.
    bool captureFrame(const QString& path, double seconds);
    bool previewFrame(const QString& path, double seconds);

    // The pointer over the seek bar `bar` (at `x` in the bar): entering shows the preview with the
    // start of the file, moves show the frame under the pointer, leaving hides it.
    void seekBarEntered(const QWidget& bar, const PlayingFile& playing);
    void seekBarHovered(const QWidget& bar, const PlayingFile& playing, int x);
    void seekBarLeft();

    // The pointer's x at the last preview grab (or when the pointer entered the bar): a move that
    // keeps it grabs nothing.
    int lastHoverX() const { return m_lastHoverX; }
    void setLastHoverX(int x) { m_lastHoverX = x; }

private:
    GrabOutcome previewGrab(const QString& path, double seconds);

    std::function<QPoint()> m_ownerCorner;
    std::unique_ptr<CaptureWindow> m_window;
    std::unique_ptr<HoverPreview> m_preview;
    std::unique_ptr<FrameRangeExport> m_rangeExport;
    Mode m_mode = Mode::Vmr9;
    int m_lastHoverX = 0;
};

} // namespace capture
