#pragma once

#include "platform/media/mediaerror.h"

#include <QString>

#include <functional>

namespace media {

// What an export of a range of frames came to.
struct FrameRangeOutcome
{
    int written = 0;        // files put in place
    bool cancelled = false; // the progress callback asked to stop
};

// Told on the exporting thread as files are put in place: the files written so far and the
// number of frames the range holds (the nominal rate's count until the end, where it becomes the
// number found). Returning false stops the export: the files in place stay, no other is begun.
using FrameRangeProgress = std::function<bool(int written, int total)>;

// The name of the file of frame `number` of a media file named `baseName`: "clip_000123.png"
// (six digits or more).
QString frameFileName(const QString& baseName, qint64 number);

// Writes every frame of `mediaPath` whose start time t (seconds of stream time) has
// start <= t < end as a PNG into `folder`, named by frameFileName after the media file's base
// name and the frame's number round((t - firstFrame) x the stream's nominal rate), `firstFrame`
// being where the stream's frame 0 starts (Player::firstFrameTime). Each is the frame of its
// time (an accurate seek, never a keyframe's picture), at the native size with square pixels
// (the height kept) and upright, as captures are. Each file is written under a temporary name
// and then renamed: a failure or a cancel leaves no part of a file, the files already written
// stay. Files of the same name are replaced.
// Runs on the calling thread, which must not be the UI thread, and returns when the export has
// ended; frames are converted and encoded on as many threads as the processors the program may
// run on. Fails WrongState on the UI thread, InvalidArgument for a range without frames
// (end <= start, not finite). A failure
// to write, and only that, has the system's reason as its `detail` (FileNotFound or AccessDenied
// for a folder that is not there or cannot be written, else the kind the reason comes closest
// to); the media file's failures are the kinds a grab fails with, without a detail.
Result<FrameRangeOutcome> exportFrameRange(const QString& mediaPath, double start, double end,
                                           const QString& folder, const FrameRangeProgress& progress,
                                           double firstFrame = 0.0);

} // namespace media
