#pragma once

#include "platform/media/hresult.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace media {

enum class MajorType
{
    Unknown,
    Video, // MEDIATYPE_Video
    Audio, // MEDIATYPE_Audio
};

enum class FormatType
{
    None,
    VideoInfo,    // FORMAT_VideoInfo: progressive, square pixels; the block is a VIDEOINFOHEADER
    VideoInfo2,   // FORMAT_VideoInfo2: interlaced or non-square pixels; no block is given
    WaveFormatEx, // FORMAT_WaveFormatEx; the block is a WAVEFORMATEX
};

constexpr int VideoInfoHeaderSize = 88;   // VIDEOINFOHEADER: two RECTs, rates, BITMAPINFOHEADER
constexpr int VideoInfoBitmapOffset = 48; // where its BITMAPINFOHEADER starts
constexpr int WaveFormatExSize = 18;

// AM_MEDIA_TYPE as the media detector reports a stream. `format` is the format block
// (cbFormat = its size); it is owned here, so nothing has to be freed by hand.
struct MediaType
{
    MajorType majortype = MajorType::Unknown;
    FormatType formattype = FormatType::None;
    QByteArray format;
};

// The media detector (IMediaDet): the streams of a file and the picture of its video at a
// stream time. The streams are found with a discoverer; pictures come from a decoding
// pipeline of the detector's own, made on the first picture asked for and kept until the
// detector is destroyed or given another file. It keeps the last few decoded frames and the
// place it decoded up to, so that a picture at a time it has just decoded, or a little ahead
// of it, costs no seek. Every picture is the frame that contains the asked time.
// UI thread only; every wait is bounded.
class MediaDet
{
public:
    MediaDet();
    ~MediaDet();
    MediaDet(const MediaDet&) = delete;
    MediaDet& operator=(const MediaDet&) = delete;

    // Opens a local path (or a URI) and finds its audio and video streams.
    HResult put_Filename(const QString& path);
    // The audio and video streams found (0 before a file opened).
    long outputStreams() const;
    HResult put_CurrentStream(long index);
    // The current stream's type; an empty type when there is no stream.
    MediaType streamMediaType() const;

    // The frame of the current (video) stream that contains `streamTime` (seconds) as a packed
    // 24-bit DIB: a 40-byte BITMAPINFOHEADER and bottom-up BGR rows padded to 4 bytes, scaled to
    // width x height. With buffer == nullptr only *bufferSize is set (nothing is decoded).
    HResult GetBitmapBits(double streamTime, long* bufferSize, unsigned char* buffer, long width,
                          long height);

    // Beyond IMediaDet: the same frame as IBasicVideo::GetCurrentImage gives it (40-byte header
    // and 32-bit bottom-up rows at the native size with square pixels). With buffer == nullptr
    // only *bufferSize is set.
    HResult GetCurrentImage(double streamTime, long* bufferSize, unsigned char* buffer);

    // For measurements and tests: how many pictures came from the kept frames, from decoding
    // forward, and from a seek.
    struct Counters
    {
        int reused = 0;
        int forward = 0;
        int seeks = 0;
    };
    Counters counters() const;

    class Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace media
