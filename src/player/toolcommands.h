#pragma once

#include <QKeySequence>
#include <QString>

#include <optional>

// The commands that came after the frame steps: resume, the A–B repeat, chapters, going to a
// time, the frame number, the sync delays and saving a range of frames. Each is a context-menu
// item and a key. The keys all carry Ctrl: bare letters and digits would also search the
// playlist box, and PageUp/PageDown/Home/End move a focused dial, which takes every modifier
// (the window previews keys but never takes them from the focused control).
enum class ToolCommand
{
    ToggleResume,
    SetLoopStart,
    SetLoopEnd,
    ClearLoop,
    NextChapter,
    PreviousChapter,
    GoTo,
    ToggleFrameNumber,
    SubtitleEarlier,
    SubtitleLater,
    ResetSubtitleDelay,
    AudioEarlier,
    AudioLater,
    ResetAudioDelay,
    ExportLoopRange,
};

// The command of a key press, if any.
std::optional<ToolCommand> toolCommandForKey(int key, Qt::KeyboardModifiers modifiers);
// The key shown beside the command's menu item.
QKeySequence toolCommandKey(ToolCommand command);

// One press of a delay command moves it this far.
constexpr int DelayStepMs = 50;
// How far the delays may go either way.
constexpr int MaxDelayMs = 10000;
// The delay after `command` from `current` (a delay command; other commands leave it).
int delayAfter(ToolCommand command, int current);

// The status text of a delay change, shown for a moment: "字幕 +50ms", "音声 -100ms".
QString delayNote(bool subtitles, int milliseconds);
// The position panel's text: "h:mm:ss/h:mm:ss", then " #frame" when a frame number is given,
// then the note when there is one.
QString positionStatus(double position, double duration, std::optional<qint64> frame, const QString& note);
