/*
 * Turns Ctrl key presses into tool commands and back, steps the sync delays and builds the status
 * texts. One table of bindings serves both directions, except that a press of a sign key or zero
 * is recognised before the table is searched. Nothing is kept between calls: the current delay and
 * the position come in as arguments.
 */
#include "player/toolcommands.h"

#include "player/timefmt.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct KeyBinding
{
    ToolCommand command;
    int key;
    // Must match the press exactly: false means Shift is up, which keeps Ctrl+A (loop start) apart
    // from Ctrl+Shift+A (clear the loop).
    bool shift;
};

// Shift counts only where it is part of the binding; Ctrl always is.
constexpr KeyBinding Bindings[] = {
    {ToolCommand::ToggleResume, Qt::Key_R, false},
    {ToolCommand::SetLoopStart, Qt::Key_A, false},
    {ToolCommand::SetLoopEnd, Qt::Key_B, false},
    {ToolCommand::ClearLoop, Qt::Key_A, true},
    {ToolCommand::NextChapter, Qt::Key_N, false},
    {ToolCommand::PreviousChapter, Qt::Key_P, false},
    {ToolCommand::GoTo, Qt::Key_G, false},
    {ToolCommand::ToggleFrameNumber, Qt::Key_F, false},
    {ToolCommand::SubtitleEarlier, Qt::Key_Z, false},
    {ToolCommand::SubtitleLater, Qt::Key_X, false},
    {ToolCommand::ResetSubtitleDelay, Qt::Key_X, true},
    {ToolCommand::AudioEarlier, Qt::Key_Minus, false},
    {ToolCommand::AudioLater, Qt::Key_Plus, false},
    {ToolCommand::ResetAudioDelay, Qt::Key_0, false},
    {ToolCommand::ExportLoopRange, Qt::Key_E, false},
};

} // namespace

std::optional<ToolCommand> toolCommandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Alt or Meta held beside Ctrl makes another shortcut. The keypad modifier is not looked at,
    // so keypad signs pass.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    // The sign keys need Shift on some layouts ("+" on US and Japanese keyboards) and come from
    // the keypad too: for them Shift says nothing.
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return ToolCommand::AudioLater;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return ToolCommand::AudioEarlier;
    case Qt::Key_0:
    case Qt::Key_ParenRight: // Shift+0 on US keyboards
        return ToolCommand::ResetAudioDelay;
    default:
        break;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    // Ctrl+Shift+X meets the SubtitleLater row first, fails on Shift and goes on to
    // ResetSubtitleDelay.
    for (const KeyBinding& b : Bindings) {
        if (b.key == key && b.shift == shift)
            return b.command;
    }
    return std::nullopt;
}

QKeySequence toolCommandKey(ToolCommand command)
{
    for (const KeyBinding& b : Bindings) {
        if (b.command == command)
            return QKeySequence(QKeyCombination(
                Qt::ControlModifier | (b.shift ? Qt::ShiftModifier : Qt::NoModifier), Qt::Key(b.key)));
    }
    // Reached only by a command without a row in the table; its menu item then has no key to show.
    return {};
}

int delayAfter(ToolCommand command, int current)
{
    switch (command) {
    case ToolCommand::SubtitleEarlier:
    case ToolCommand::AudioEarlier:
        // Held at the limit: from -9980 a step gives -10000, not -10030.
        return std::max(current - DelayStepMs, -MaxDelayMs);
    case ToolCommand::SubtitleLater:
    case ToolCommand::AudioLater:
        return std::min(current + DelayStepMs, MaxDelayMs);
    case ToolCommand::ResetSubtitleDelay:
    case ToolCommand::ResetAudioDelay:
        return 0;
    default:
        return current;
    }
}

QString delayNote(bool subtitles, int milliseconds)
{
    // A negative number brings its own sign, and zero gets none.
    const QString sign = milliseconds > 0 ? QStringLiteral("+") : QString();
    return (subtitles ? QStringLiteral("字幕 ") : QStringLiteral("音声 ")) + sign +
           QString::number(milliseconds) + QStringLiteral("ms");
}

QString positionStatus(double position, double duration, std::optional<qint64> frame, const QString& note)
{
    QString text = FormatHms(position) + QLatin1Char('/') + FormatHms(duration);
    // Tests whether a number was given, not its value, so frame 0 is shown as " #0".
    if (frame)
        text += QStringLiteral(" #") + QString::number(*frame);
    if (!note.isEmpty())
        text += QStringLiteral("  ") + note;
    return text;
}
