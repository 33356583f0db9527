/*
 * Turns typed text into a seek time in seconds, and seconds back into text. goToTarget tries the
 * frame form first, then the time form, and returns either a time or a GoToError, which
 * goToErrorText puts into words. MaxSeconds caps both the accepted targets and the printed time.
 */
#include "player/gototarget.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Beyond any file, and small enough that a seek's nanoseconds cannot overflow.
constexpr double MaxSeconds = 100000.0 * 3600.0;

base::Unexpected<GoToError> failure(GoToError error)
{
    return base::Unexpected<GoToError>{error};
}

} // namespace

base::Expected<double, GoToError> goToTarget(const QString& text, double frameRate, double duration,
                                             double firstFrame)
{
    // NFKC folds full-width digits, colons, points and number signs to their ASCII forms.
    const QString input = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (input.isEmpty())
        return failure(GoToError::Empty);
    // A NaN, infinite, zero or negative duration counts as unknown and switches the end checks
    // off.
    const bool knownEnd = std::isfinite(duration) && duration > 0;

    static const QRegularExpression frameForm(QStringLiteral("^#\\s*([0-9]+)$"));
    if (const QRegularExpressionMatch frame = frameForm.match(input); frame.hasMatch()) {
        if (!std::isfinite(frameRate) || frameRate <= 0)
            return failure(GoToError::NoFrameRate);
        bool ok = false;
        // Too many digits for 64 bits leave n at 0, which would pass as frame 0, so ok is tested
        // below.
        const qlonglong n = frame.captured(1).toLongLong(&ok);
        const double zero = std::isfinite(firstFrame) && firstFrame > 0 ? firstFrame : 0.0;
        const double start = zero + double(n) / frameRate;
        // A frame starting exactly at the end has no shown part and is refused, while a typed time
        // equal to the duration is accepted.
        if (!ok || start > MaxSeconds || (knownEnd && start >= duration))
            return failure(GoToError::PastEnd);
        // The last frame may be cut short by the end: the middle of what of it is shown.
        const double next = zero + (double(n) + 1.0) / frameRate;
        const double end = knownEnd ? std::min(next, duration) : next;
        // At 25 frames per second "#10" spans 0.40 to 0.44 and gives 0.42; with a duration of 0.41
        // it gives 0.405.
        return start + (end - start) / 2.0;
    }

    static const QRegularExpression timeForm(
        QStringLiteral("^(?:(?:([0-9]+):)?([0-9]+):)?([0-9]+(?:\\.[0-9]+)?)$"));
    const QRegularExpressionMatch time = timeForm.match(input);
    if (!time.hasMatch())
        return failure(GoToError::Malformed);
    const bool hasHours = time.hasCaptured(1);
    const bool hasMinutes = time.hasCaptured(2);
    const double hours = hasHours ? time.captured(1).toDouble() : 0.0;
    const double minutes = hasMinutes ? time.captured(2).toDouble() : 0.0;
    const double seconds = time.captured(3).toDouble();
    // The leading field is unbounded: "75:30" gives 4530 seconds, but "1:75:30" is refused.
    if ((hasMinutes && seconds >= 60) || (hasHours && minutes >= 60))
        return failure(GoToError::FieldOutOfRange);
    const double target = (hours * 60.0 + minutes) * 60.0 + seconds;
    if (!std::isfinite(target) || target > MaxSeconds || (knownEnd && target > duration))
        return failure(GoToError::PastEnd);
    return target;
}

QString goToErrorText(GoToError error)
{
    switch (error) {
    case GoToError::Empty:
        return QStringLiteral("移動先の時間かフレーム番号を入力してください");
    case GoToError::Malformed:
        return QStringLiteral(
            "「時:分:秒」「分:秒」「秒」の時間か、「#番号」のフレーム番号で入力してください");
    case GoToError::FieldOutOfRange:
        return QStringLiteral("分と秒は 0 から 59 までで入力してください");
    case GoToError::NoFrameRate:
        return QStringLiteral("このファイルはフレームレートがわからないため、フレーム番号では移動できません");
    case GoToError::PastEnd:
        return QStringLiteral("ファイルの長さを超えています");
    }
    return {};
}

QString goToTimeText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Rounding before the split lets the carry reach every field: 59.9996 prints as "0:01:00.000",
    // not with 60 seconds.
    const long long ms = std::llround(std::min(seconds, MaxSeconds) * 1000.0);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
