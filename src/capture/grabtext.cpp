/*
 * Turns grab times, steps and error kinds into status texts, and fits a frame into a box. The
 * functions keep no state. statusText joins the parts of a line for progressText and failureText;
 * errorText picks out the failures that get a message in place of a failure line, so it is to be
 * asked before failureText.
 */
#include "capture/grabtext.h"

#include <cmath>

namespace capture {

using media::ErrorKind;
using media::StillMode;
using media::StillStep;

QString FormatSeconds(double seconds)
{
    // For 3725.5, s is 3725, hours 1, minutes 62 - 60 = 2, secs 5 and millis 500, which gives
    // "1:02:05.500".
    const qint64 s = qint64(std::trunc(seconds));
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    const qint64 secs = s % 60;
    const qint64 millis = qint64(std::trunc((seconds - std::trunc(seconds)) * 1000));
    return QString::asprintf("%lld:%.2lld:%.2lld.%.3lld", hours, minutes, secs, millis);
}

QString statusText(std::initializer_list<StatusItem> items)
{
    QString text;
    for (const StatusItem& item : items) {
        if (const auto* s = std::get_if<QString>(&item))
            text += *s;
        else
            text += QString::number(std::get<qint64>(item));
        // Added after an empty text too, so an empty reason in failureText leaves two spaces in a
        // row.
        text += QLatin1Char(' ');
    }
    return text;
}

// The values are the result codes Windows reports for the same situations.
qint64 statusCodeFor(ErrorKind kind)
{
    // Going through qint32 gives the signed number: 0x80004005 becomes -2147467259, where widening
    // it directly would give 2147500037.
    const auto code = [](quint32 hresult) { return qint64(qint32(hresult)); };
    switch (kind) {
    case ErrorKind::Failed:
        return code(0x80004005u);
    case ErrorKind::Unexpected:
        return code(0x8000FFFFu);
    case ErrorKind::NotSupported:
        return code(0x80004002u);
    case ErrorKind::InvalidArgument:
        return code(0x80070057u);
    case ErrorKind::OutOfMemory:
        return code(0x8007000Eu);
    case ErrorKind::Aborted:
        return code(0x80004004u);
    case ErrorKind::FileNotFound:
        return code(0x80070002u);
    case ErrorKind::AccessDenied:
        return code(0x80070005u);
    case ErrorKind::InvalidMediaType:
        return code(0x80040200u);
    case ErrorKind::NotConnected:
        return code(0x80040209u);
    case ErrorKind::NotFound:
        return code(0x80040216u);
    case ErrorKind::CannotConnect:
        return code(0x80040217u);
    case ErrorKind::CannotRender:
        return code(0x80040218u);
    case ErrorKind::WrongState:
        return code(0x80040227u);
    case ErrorKind::Timeout:
        return code(0x8004022Eu);
    case ErrorKind::InvalidFileFormat:
        return code(0x8004022Fu);
    case ErrorKind::UnknownFileType:
        return code(0x80040240u);
    case ErrorKind::UnsupportedStream:
        return code(0x80040265u);
    case ErrorKind::NoAudioDevice:
        return code(0x80040256u);
    }
    // A value that matches no case gets the same code as Failed.
    return code(0x80004005u);
}

QString firstStatusText(StillMode mode)
{
    switch (mode) {
    case StillMode::Decoded:
        return QStringLiteral("VMR9を利用してキャプチャを開始します");
    case StillMode::Composed:
        return QStringLiteral("VMR7を利用してキャプチャを開始します");
    case StillMode::Window:
    case StillMode::Detector:
        break;
    }
    return QStringLiteral("ビデオレンダラを利用してキャプチャを開始します");
}

std::optional<QString> progressText(StillMode mode, StillStep step, const QString& path, double seconds,
                                    qint64 bytes)
{
    // The mode matters only for Starting, path for Opening, seconds for Cueing and bytes for
    // Copying. A step without a text gives nullopt, on which grab leaves the status line
    // unchanged.
    switch (step) {
    case StillStep::Starting:
        return statusText({firstStatusText(mode)});
    case StillStep::Opening:
        return statusText({QStringLiteral("読み込みを開始します"), path});
    case StillStep::Cueing:
        return statusText({QStringLiteral("キャプチャ位置調整"), FormatSeconds(seconds)});
    case StillStep::Copying:
        return statusText({QStringLiteral("キャプチャ中"), bytes, QStringLiteral("Byte")});
    case StillStep::Converting:
        return statusText({QStringLiteral("ビットマップ変換中")});
    case StillStep::Preparing:
    case StillStep::Choosing:
    case StillStep::Sizing:
    case StillStep::Allocating:
        break;
    }
    return std::nullopt;
}

std::optional<QString> errorText(StillMode mode, StillStep step)
{
    // Tested before the steps, so that a detector grab failing in Allocating or Converting goes on
    // to failureText, which shows 0 for both.
    if (mode == StillMode::Detector)
        return std::nullopt;
    if (step == StillStep::Allocating)
        return QStringLiteral("std::bad_alloc"); // what the allocator's exception calls itself
    if (step == StillStep::Converting)
        return QStringLiteral("ビットマップ形式が正しくありません");
    return std::nullopt;
}

QString failureText(StillMode mode, StillStep step, ErrorKind kind, const QString& path)
{
    QString reason;
    switch (step) {
    case StillStep::Preparing:
        reason = QStringLiteral("フィルタグラフ作成失敗");
        break;
    case StillStep::Opening:
        reason = QStringLiteral("読み込み失敗 ") + path;
        break;
    case StillStep::Sizing:
        reason = QStringLiteral("キャプチャサイズ取得失敗");
        break;
    default:
        break;
    }
    const bool detector = mode == StillMode::Detector;
    // With Detector the four steps named here show 0 in place of the code; in the other modes only
    // Cueing does. Opening keeps its code in every mode, so FileNotFound ends the line with
    // -2147024894.
    const bool codeless = detector ? step == StillStep::Choosing || step == StillStep::Allocating ||
                                         step == StillStep::Copying || step == StillStep::Converting
                                   : step == StillStep::Cueing;
    return statusText({QStringLiteral("キャプチャ失敗"), reason, codeless ? qint64(0) : statusCodeFor(kind)});
}

QSize fitIntoBox(QSize frame, int boxWidth, int boxHeight)
{
    // Height over width, of the frame and then of the box; both widths are divisors and must not
    // be 0. If the box is relatively taller, its width limits: 640x480 in 200x200 has r = 0.75 and
    // q = 1, giving 200x150. Otherwise, equal ratios included, its height does: 1920x1080 in
    // 200x112 has r = 0.5625 and q = 0.56, and 112 / 0.5625 = 199.1 gives 199x112.
    const double r = double(frame.height()) / frame.width();
    const double q = double(boxHeight) / boxWidth;
    // std::nearbyint rounds halves to even in the default rounding mode.
    if (q > r)
        boxHeight = int(std::nearbyint(boxWidth * r));
    else
        boxWidth = int(std::nearbyint(boxHeight / r));
    return QSize(boxWidth, boxHeight);
}

} // namespace capture
