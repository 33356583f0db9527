#pragma once

#include "platform/media/mediaerror.h"
#include "platform/media/stills.h"

#include <QSize>
#include <QString>

#include <initializer_list>
#include <optional>
#include <variant>

// The pure parts of a grab: time and status texts, the numbers failure lines show, and the fit
// of a frame into a box.
namespace capture {

// "H:MM:SS.mmm" of a time in seconds; every part truncated, hours not padded.
QString FormatSeconds(double seconds);

// One value of a status line: a text or an integer (shown in signed decimal).
using StatusItem = std::variant<QString, qint64>;
// Every value followed by one space: {"キャプチャ中", 921640, "Byte"} gives
// "キャプチャ中 921640 Byte ".
QString statusText(std::initializer_list<StatusItem> items);

// The number a failure line shows for an error kind: the code Windows gives the same situation,
// so that people can look it up.
qint64 statusCodeFor(media::ErrorKind kind);

// The first status line of a renderer grab.
QString firstStatusText(media::StillMode mode);

// The status line a grab of `path` at `seconds` shows as `step` begins; nothing for the steps
// the window does not tell.
std::optional<QString> progressText(media::StillMode mode, media::StillStep step, const QString& path,
                                    double seconds, qint64 bytes);

// A renderer grab that could not make room for the picture's bytes, or whose picture the
// bitmap reader refused, has no failure line: it is reported as an error, with this text
// (nothing for every other failure, which the status line tells).
std::optional<QString> errorText(media::StillMode mode, media::StillStep step);

// The failure line of a grab of `path` that failed in `step` with `kind`. The steps a grab took
// without a code of its own (no picture to be had, the detector's frame after its size was told)
// show 0, as they always have.
QString failureText(media::StillMode mode, media::StillStep step, media::ErrorKind kind, const QString& path);

// The size a w x h frame takes when fitted into a boxWidth x boxHeight box, proportions kept: the
// limiting side fills the box, the other is rounded to the nearest integer, halves to even.
QSize fitIntoBox(QSize frame, int boxWidth, int boxHeight);

} // namespace capture
