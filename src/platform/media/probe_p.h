#pragma once

#include "platform/media/framesource_p.h"
#include "platform/media/gst_p.h"
#include "platform/media/hresult.h"
#include "platform/media/probe.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace media {

class MediaProbe::Private
{
public:
    HResult open(const QString& path);
    // The frame that contains `seconds`; the decoder is made on the first call.
    HResult frameAt(double seconds, gst::SamplePtr& frame);
    const ProbeStream* firstVideo() const;

    // The frame at `seconds` as a packed DIB: at the native size with square pixels, 32-bit
    // (bytes told before the frame is decoded: the first call decodes it); or scaled to `size`,
    // 24-bit (bytes told without decoding anything).
    // The frame at `seconds` and its native size with square pixels.
    HResult nativeFrame(double seconds, gst::SamplePtr& frame, QSize& size);
    HResult nativeDibBytes(double seconds, qint64& bytes);
    HResult writeNativeDib(double seconds, QByteArray& dib);
    HResult scaledDibBytes(QSize size, qint64& bytes) const;
    HResult writeScaledDib(double seconds, QSize size, QByteArray& dib);

    QByteArray uri;
    std::vector<ProbeStream> streams;
    Result<void> opened = failure(ErrorKind::Failed);
    std::unique_ptr<FrameSource> frames;
};

struct ProbeAccess
{
    static MediaProbe::Private& of(MediaProbe& probe) { return *probe.d; }
};

} // namespace media
