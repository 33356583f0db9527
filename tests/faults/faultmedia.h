#pragma once

// Media made for the fault tests with ffmpeg, in a folder of the test's own (the shared
// fixtures are read-only to tests, and these are cut, deleted and truncated).
//
// tone10.mp4   10 s, 320x240, 30 fps, H.264 + AAC stereo 48 kHz 440 Hz: long enough to kill
//              things under it while it plays.
// sizes.ts     MPEG-TS: 2 s at 320x240, then 2 s at 640x360 (H.264, AAC); the picture size
//              changes mid-stream. Both halves carry the frame barcode (tests/common/barcode.h).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FaultMedia
{
public:
    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

    // Makes every file; false (with the reason in error()) when ffmpeg failed.
    bool make()
    {
        const QString bar = barcode();
        return ff({"-f",        "lavfi",     "-i",         "testsrc2=size=320x240:rate=30:duration=10",
                   "-f",        "lavfi",     "-i",         "sine=frequency=440:sample_rate=48000:duration=10",
                   "-c:v",      "libx264",   "-preset",    "veryfast",
                   "-g",        "30",        "-pix_fmt",   "yuv420p",
                   "-c:a",      "aac",       "-ac",        "2",
                   "-shortest", "-movflags", "+faststart", path("tone10.mp4")}) &&
               ff({"-f",       "lavfi",    "-i",        "testsrc2=size=320x240:rate=30:duration=2",
                   "-f",       "lavfi",    "-i",        "sine=frequency=440:sample_rate=48000:duration=2",
                   "-vf",      bar,        "-c:v",      "libx264",
                   "-preset",  "veryfast", "-g",        "30",
                   "-pix_fmt", "yuv420p",  "-c:a",      "aac",
                   "-ac",      "2",        "-shortest", path("part1.ts")}) &&
               ff({"-f",        "lavfi",
                   "-i",        "testsrc2=size=640x360:rate=30:duration=2",
                   "-f",        "lavfi",
                   "-i",        "sine=frequency=660:sample_rate=48000:duration=2",
                   "-vf",       bar,
                   "-c:v",      "libx264",
                   "-preset",   "veryfast",
                   "-g",        "30",
                   "-pix_fmt",  "yuv420p",
                   "-c:a",      "aac",
                   "-ac",       "2",
                   "-shortest", "-output_ts_offset",
                   "2",         path("part2.ts")}) &&
               concat({path("part1.ts"), path("part2.ts")}, path("sizes.ts"));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString error() const { return m_error; }

private:
    // The fixture script's barcode: a black strip with one white box per set bit of the
    // frame number (tests/fixtures/make_fixtures.sh).
    static QString barcode()
    {
        QString chain = QStringLiteral("drawbox=x=0:y=0:w=iw:h=ih/9:color=black:t=fill");
        for (int k = 0; k < 12; ++k)
            chain += QStringLiteral(",drawbox=x=%1*iw/16:y=0:w=iw/16:h=ih/9:color=white:t=fill:"
                                    "enable='gte(mod(n\\,%2)\\,%3)'")
                         .arg(k)
                         .arg(1 << (k + 1))
                         .arg(1 << k);
        return chain;
    }

    bool ff(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_error = QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }

    // Transport streams join by plain concatenation.
    bool concat(const QStringList& parts, const QString& target)
    {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (const QString& part : parts) {
            QFile in(part);
            if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size())
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_error;
};
