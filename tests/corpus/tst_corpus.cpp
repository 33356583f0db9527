// Everyday media files (tests/fixtures/make_corpus.sh) through the player's face, one row per
// file: the picture's shown size and its quadrants as painted and as the current image, a seek and
// a frame step read off the frame-number barcode, stills in a renderer mode and the detector's,
// the length, the tone heard on a private sound server's sink, and the end. Damaged files play
// what they hold and end; files that are no media are refused at once. A row gathers every
// mismatch before it fails, so that a file that plays wrongly says all that is wrong with it.
#include "barcode.h"
#include "fixtures.h"
#include "monitorrecorder.h"
#include "platform/media/player.h"
#include "platform/media/stills.h"
#include "pulseserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gst/gst.h>

#include <cmath>
#include <memory>

using namespace media;

namespace {

enum class Kind
{
    Video,   // picture and sound
    Sound,   // sound alone (perhaps with a cover)
    Cut,     // cut off part-way: plays what it holds, then ends
    Refused, // no media at all: open fails
};

struct Row
{
    const char* file = "";
    Kind kind = Kind::Video;
    QSize shown{};     // with the rotation and the pixel shape applied; empty without a picture
    double pitch = 0;  // Hz
    double length = 2; // seconds; the last frame is number length * 30 - 1
    // Asked for inside a frame, not at its start: files from Matroska muxers start their video a few
    // milliseconds late (the sound's priming).
    double seekTo = 1.225;
    int seekFrame = 36; // the frame that contains seekTo
    double step = 1.0 / 30;
    int stepFrame = 37;   // the frame a step on from there shows
    bool detector = true; // the detector's stills take the stream (progressive, square pixels)
    bool interlaced = false;
    const char* cover = nullptr; // the colour of the cover picture a file of sound shows
    ErrorKind refusal = ErrorKind::Failed;
    // A known fault of where this file's seeks and steps land (the frames there and the sound
    // heard from there), which the player does not mend yet: those checks are expected to fail,
    // and every other check of the row still holds.
    const char* misplaced = nullptr;
};

const QString Upright = QStringLiteral("red green blue yellow");
// The panel the picture is painted in.
const QSize PanelSize(854, 480);
constexpr float SilenceFloor = 0.01f;

QString corpusPath(const char* name)
{
    return fixturePath(QStringLiteral("corpus/") + QString::fromUtf8(name));
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The colour of the 7x7 pixels around (fx, fy) of `area`, by name when it is one of the corpus's.
QString colourAt(const QImage& image, QRect area, double fx, double fy)
{
    const int cx = area.left() + int(fx * area.width()), cy = area.top() + int(fy * area.height());
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x)
            if (image.valid(x, y)) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
            }
    if (n == 0)
        return QStringLiteral("nothing");
    r /= n, g /= n, b /= n;
    static const struct
    {
        const char* name;
        int r, g, b;
    } names[] = {{"red", 255, 0, 0},      {"green", 0, 255, 0},     {"blue", 0, 0, 255},
                 {"yellow", 255, 255, 0}, {"magenta", 255, 0, 255}, {"black", 0, 0, 0},
                 {"white", 255, 255, 255}};
    for (const auto& c : names)
        if (std::abs(r - c.r) < 70 && std::abs(g - c.g) < 70 && std::abs(b - c.b) < 70)
            return QString::fromLatin1(c.name);
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'));
}

// The colours of the quadrants, top left, top right, bottom left, bottom right, taken below the
// barcode strip and the interlaced file's band of the moving box.
QString quadrants(const QImage& image, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    QStringList names;
    for (const auto& [fx, fy] : {std::pair{0.25, 0.35}, {0.75, 0.35}, {0.25, 0.75}, {0.75, 0.75}})
        names << colourAt(image, area, fx, fy);
    return names.join(QLatin1Char(' '));
}

// Woven fields in the interlaced file's band of the moving box (rows h/9 to 2h/9 of `area`): the
// most pixels in one row that differ clearly from the row below. The box is 24 stored pixels apart
// on alternate rows of a woven picture, which leaves tens of such pixels; a deinterlaced one few.
int combing(const QImage& image, QRect area)
{
    int worst = 0;
    for (int y = area.top() + area.height() / 9 + 3; y + 1 < area.top() + 2 * area.height() / 9 - 3; ++y) {
        int count = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1))) > 96)
                ++count;
        worst = std::max(worst, count);
    }
    return worst;
}

// What is wrong with the picture of `row` as the player shows it at `frame`: the current image
// (what captures see) and the video window as painted.
QStringList pictureFaults(const Player& player, const Row& row, int frame)
{
    QStringList faults;
    if (player.videoSize() != row.shown)
        faults << QStringLiteral("size %1").arg(sizeText(player.videoSize()));
    const QImage image = player.currentImage();
    if (image.size() != row.shown) {
        faults << QStringLiteral("current image %1").arg(sizeText(image.size()));
    } else {
        if (const QString seen = quadrants(image); seen != Upright)
            faults << QStringLiteral("current image shows %1").arg(seen);
        if (const int n = readBarcode(image); n != frame)
            faults << QStringLiteral("current image at frame %1 (position %2)").arg(n).arg(player.position());
        if (const int combs = combing(image, image.rect()); row.interlaced && combs >= 8)
            faults << QStringLiteral("current image combed (%1)").arg(combs);
    }
    QWidget* window = player.videoWidget();
    if (!window)
        return faults << QStringLiteral("no video window");
    const QImage painted = window->grab().toImage();
    const QRect picture = player.pictureRect();
    const QSize fitted = row.shown.scaled(window->size(), Qt::KeepAspectRatio);
    if (std::abs(picture.width() - fitted.width()) > 2 || std::abs(picture.height() - fitted.height()) > 2) {
        faults << QStringLiteral("painted at %1").arg(sizeText(picture.size()));
    } else {
        if (const QString seen = quadrants(painted, picture); seen != Upright)
            faults << QStringLiteral("painted picture shows %1").arg(seen);
        if (const int n = readBarcode(painted, picture); n != frame)
            faults << QStringLiteral("painted picture at frame %1").arg(n);
        if (const int combs = combing(painted, picture); row.interlaced && combs >= 8)
            faults << QStringLiteral("painted picture combed (%1)").arg(combs);
    }
    return faults;
}

// The same, once the picture has had up to five seconds to come right.
QStringList settledPictureFaults(const Player& player, const Row& row, int frame)
{
    QStringList faults;
    if (QTest::qWaitFor([&] { return (faults = pictureFaults(player, row, frame)).isEmpty(); }, 5000))
        return {};
    return faults;
}

// The demuxer and decoders GStreamer plugs for the file under the ranks the player's own source
// element sees, for the log: the player keeps its pipeline to itself.
QString elementsFor(const QString& path)
{
    GstElement* bin = gst_element_factory_make("playbin", nullptr);
    if (!bin)
        return QStringLiteral("(no playbin)");
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    g_object_set(bin, "uri", uri, "video-sink", gst_element_factory_make("fakesink", nullptr), "audio-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);
    gst_element_set_state(bin, GST_STATE_PAUSED);
    gst_element_get_state(bin, nullptr, nullptr, 10 * GST_SECOND);
    QStringList names;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && !GST_IS_BIN(element)) {
            const QString klass =
                QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS));
            if (klass.contains(QLatin1String("Decoder")) || klass.contains(QLatin1String("Demuxer")))
                names.prepend(QString::fromUtf8(GST_OBJECT_NAME(factory)));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_object_unref(bin);
    return names.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(Row)

class TestCorpus : public QObject
{
    Q_OBJECT
private:
    QWidget m_panel;
    std::unique_ptr<PulseEnvironment> m_env;
    std::unique_ptr<PulseServer> m_server;
    // A client that asks for low latency keeps the idle null sink near a real card's latency.
    QProcess m_silence;

private Q_SLOTS:
    void initTestCase()
    {
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
        m_env = std::make_unique<PulseEnvironment>();
        m_server = std::make_unique<PulseServer>(*m_env, QStringList{PulseServer::nullSink(2)});
        QVERIFY2(m_server->waitReady(), m_server->output().constData());
        m_silence.setStandardInputFile(QStringLiteral("/dev/zero"));
        m_silence.start(QStringLiteral("pacat"),
                        {QStringLiteral("--playback"), QStringLiteral("--latency-msec=60"),
                         QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--rate=48000"), QStringLiteral("--channels=2")});
        QVERIFY(m_silence.waitForStarted());
        qRegisterMetaType<media::Error>();
        gst_init(nullptr, nullptr);
        m_panel.resize(PanelSize);
        m_panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_panel));
    }

    void cleanupTestCase()
    {
        m_silence.kill();
        m_silence.waitForFinished();
        m_server.reset();
        m_env.reset();
    }

    void plays_data()
    {
        QTest::addColumn<Row>("row");
        const QSize s240(320, 240), s360(640, 360);
        const auto add = [](const char* name, const Row& row) { QTest::newRow(name) << row; };
        add("HEVC 8-bit MP4", {.file = "hevc.mp4", .shown = s360, .pitch = 300});
        add("HEVC 10-bit MKV", {.file = "hevc10.mkv", .shown = s360, .pitch = 320});
        add("VP9 + Opus WebM", {.file = "vp9.webm", .shown = s360, .pitch = 340});
        add("VP8 + Vorbis WebM", {.file = "vp8.webm", .shown = s240, .pitch = 360});
        add("AV1 MKV", {.file = "av1.mkv", .shown = s240, .pitch = 380});
        add("MPEG-2 + AC-3 5.1 TS",
            {.file = "mpeg2_ac3.ts",
             .shown = s360,
             .pitch = 400,
             .misplaced =
                 "the transport stream's time starts at its first clock reference, 0.73 s before its "
                 "first picture: times are 0.73 s early"});
        add("MPEG-4 ASP + MP3 AVI", {.file = "xvid.avi",
                                     .shown = s240,
                                     .pitch = 420,
                                     .misplaced = "AVI with B-frames: the demuxer's times are in decoding "
                                                  "order, a seek lands one frame late"});
        add("Theora + Vorbis Ogg", {.file = "theora.ogv", .shown = s240, .pitch = 440});
        add("ProRes + PCM MOV", {.file = "prores.mov", .shown = s240, .pitch = 460});
        add("H.264 High 10", {.file = "high10.mp4", .shown = s360, .pitch = 480});
        add("DVD 16:9 anamorphic MPEG-2",
            {.file = "dvd.vob",
             .shown = {853, 480},
             .pitch = 500,
             .detector = false,
             .misplaced =
                 "the program stream demuxer seeks by byte position, not to the frame: seeks land late"});
        add("interlaced MPEG-2",
            {.file = "interlaced.mpg",
             .shown = {640, 480},
             .pitch = 520,
             .detector = false,
             .interlaced = true,
             .misplaced = "the program stream demuxer seeks by byte position, not to the frame: "
                          "seeks land late and a step stays"});
        // 15 fps from 1.5 s: 2.01 s lies in frame 59, and a step of a 15 fps frame shows 61.
        add("variable frame rate MP4",
            {.file = "vfr.mp4",
             .shown = s240,
             .pitch = 540,
             .length = 3,
             .seekTo = 2.01,
             .seekFrame = 59,
             .step = 1.0 / 15,
             .stepFrame = 61,
             .misplaced = "the decoder gives each frame the stream's nominal 1/30 s, not the time "
                          "until the next: a frame of the 15 fps part ends early"});
        add("odd size 853x479", {.file = "odd.webm", .shown = {853, 479}, .pitch = 560});
        add("H.264 + AAC 5.1", {.file = "surround.mp4", .shown = s240, .pitch = 580});
        add("Matroska named .avi", {.file = "matroska.avi", .shown = s240, .pitch = 600});
        add("Japanese name with spaces", {.file = "日本語 の 動画.mp4", .shown = s240, .pitch = 620});
        add("phone video turned -90", {.file = "portrait.mp4", .shown = {720, 1280}, .pitch = 640});
        add("phone video turned 180", {.file = "upsidedown.mp4", .shown = {1280, 720}, .pitch = 660});
        add("FLAC", {.file = "tone.flac", .kind = Kind::Sound, .pitch = 680});
        add("Opus", {.file = "tone.opus", .kind = Kind::Sound, .pitch = 700});
        add("MP3 with a cover", {.file = "cover.mp3", .kind = Kind::Sound, .pitch = 720, .cover = "magenta"});
        add("AAC M4A", {.file = "tone.m4a", .kind = Kind::Sound, .pitch = 740});
        add("WAV 24-bit 96 kHz", {.file = "tone24.wav", .kind = Kind::Sound, .pitch = 760});
        add("FLAC 5.1", {.file = "surround.flac", .kind = Kind::Sound, .pitch = 780});
        add("MP4 cut at 60 %", {.file = "cut.mp4",
                                .kind = Kind::Cut,
                                .shown = s240,
                                .pitch = 800,
                                .seekTo = 0.51,
                                .seekFrame = 15,
                                .stepFrame = 16});
        add("MKV cut at 60 %", {.file = "cut.mkv",
                                .kind = Kind::Cut,
                                .shown = s240,
                                .pitch = 820,
                                .seekTo = 0.51,
                                .seekFrame = 15,
                                .stepFrame = 16});
        add("empty MP4", {.file = "empty.mp4", .kind = Kind::Refused, .refusal = ErrorKind::UnknownFileType});
        add("text named .mkv",
            {.file = "text.mkv", .kind = Kind::Refused, .refusal = ErrorKind::UnknownFileType});
    }

    void plays()
    {
        QFETCH(Row, row);
        const QString path = corpusPath(row.file);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QStringList wrong, placement;
        QStringList& placed = row.misplaced ? placement : wrong;
        const auto expect = [&](bool ok, const QString& what) {
            if (!ok)
                wrong << what;
        };
        const auto expectAll = [&](const QString& when, const QStringList& faults) {
            for (const QString& fault : faults)
                wrong << when + QStringLiteral(": ") + fault;
        };

        Player player;
        QElapsedTimer opening;
        opening.start();
        const Result<void> opened = player.open(path, &m_panel, true);
        if (row.kind == Kind::Refused) {
            QVERIFY(!opened);
            expect(opening.elapsed() < 3000, QStringLiteral("refused after %1 ms").arg(opening.elapsed()));
            expect(opened.error().kind == row.refusal,
                   QStringLiteral("refused as kind %1").arg(int(opened.error().kind)));
            expect(player.state() == PlayerState::Empty, QStringLiteral("state %1").arg(int(player.state())));
            expect(bool(player.open(corpusPath("hevc.mp4"), &m_panel, true)),
                   QStringLiteral("the next file did not open"));
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
            return;
        }
        qInfo("%s: %s", row.file, qPrintable(elementsFor(path)));
        QVERIFY2(opened,
                 qPrintable(
                     QStringLiteral("kind %1: %2").arg(int(opened.error().kind)).arg(opened.error().detail)));
        if (row.kind != Kind::Cut)
            expect(std::abs(player.duration() - row.length) <= 0.2,
                   QStringLiteral("length %1 s").arg(player.duration()));

        const bool picture = !row.shown.isEmpty();
        if (picture) {
            expectAll(QStringLiteral("opened"), settledPictureFaults(player, row, 0));
            player.seek(row.seekTo);
            for (const QString& fault : settledPictureFaults(player, row, row.seekFrame))
                placed << QStringLiteral("at %1 s: ").arg(row.seekTo) + fault;
            player.step(row.step);
            for (const QString& fault : settledPictureFaults(player, row, row.stepFrame))
                placed << QStringLiteral("a step on: ") + fault;
            for (const StillMode mode : {StillMode::Decoded, StillMode::Detector}) {
                const QString name = mode == StillMode::Decoded ? QStringLiteral("decoded still")
                                                                : QStringLiteral("detector's still");
                const Result<QImage> still = grabStill(path, mode, row.seekTo, [](StillStep, qint64) {});
                if (mode == StillMode::Detector && !row.detector) {
                    expect(!still && still.error().kind == ErrorKind::InvalidMediaType,
                           name + (still
                                       ? QStringLiteral(" of %1 taken").arg(sizeText(still->size()))
                                       : QStringLiteral(" refused as kind %1").arg(int(still.error().kind))));
                } else if (!still) {
                    wrong << name + QStringLiteral(" failed, kind %1").arg(int(still.error().kind));
                } else if (still->size() != row.shown) {
                    wrong << name + QStringLiteral(" %1").arg(sizeText(still->size()));
                } else {
                    if (const QString seen = quadrants(*still); seen != Upright)
                        wrong << name + QStringLiteral(" shows ") + seen;
                    if (const int n = readBarcode(*still); n != row.seekFrame)
                        placed << name + QStringLiteral(" at frame %1").arg(n);
                }
            }
        } else {
            if (row.cover) {
                // What the panel shows, whichever widget paints it.
                const auto coverShown = [&] {
                    const QImage shown = m_panel.grab().toImage();
                    return colourAt(shown, shown.rect(), 0.5, 0.5) == QLatin1String(row.cover);
                };
                expect(QTest::qWaitFor(coverShown, 10000), QStringLiteral("no cover shown"));
            } else {
                expect(!player.hasPicture() && player.videoSize().isEmpty(),
                       QStringLiteral("a picture of %1").arg(sizeText(player.videoSize())));
            }
            player.seek(row.seekTo);
            expect(std::abs(player.position() - row.seekTo) < 0.05,
                   QStringLiteral("at %1 s after a seek to %2 s").arg(player.position()).arg(row.seekTo));
        }

        // Played on from there to the end, as recorded from the sink.
        MonitorRecorder recorder;
        QVERIFY2(recorder.started(), recorder.errors().constData());
        const double from = player.position();
        QSignalSpy ended(&player, &Player::ended);
        QSignalSpy errors(&player, &Player::errorOccurred);
        QVERIFY(player.play());
        if (!QTest::qWaitFor([&] { return ended.count() + errors.count() > 0; },
                             int(row.length * 1000) + 20000)) {
            wrong << QStringLiteral("no end: stalled at %1 s, state %2")
                         .arg(player.position())
                         .arg(int(player.state()));
        } else if (row.kind == Kind::Cut) {
            qInfo("%s: %s", row.file,
                  errors.count() ? qPrintable(QStringLiteral("failed, kind %1")
                                                  .arg(int(errors.first().at(0).value<Error>().kind)))
                                 : "ended");
        } else {
            expect(errors.isEmpty(),
                   QStringLiteral("failed while playing, kind %1")
                       .arg(errors.isEmpty() ? 0 : int(errors.first().at(0).value<Error>().kind)));
        }
        // The sink's last sound reaches the monitor: 300 ms of silence after it.
        const bool soundEnded = QTest::qWaitFor(
            [&] {
                const std::vector<float>& left = recorder.left();
                const Span span = soundIn(left, SilenceFloor);
                return span.end > 0 && left.size() > span.end + MonitorSampleRate * 3 / 10;
            },
            5000);
        const std::vector<float>& left = recorder.left();
        const Span span = soundIn(left, SilenceFloor);
        if (span.end == 0) {
            wrong << QStringLiteral("no sound");
        } else {
            expect(soundEnded, QStringLiteral("sound still going 5 s after the end"));
            const double pitch = frequencyIn(left, span);
            expect(std::abs(pitch - row.pitch) <= row.pitch * 0.03,
                   QStringLiteral("a tone of %1 Hz").arg(pitch));
            const double heard = double(span.length()) / MonitorSampleRate, remaining = row.length - from;
            if (row.kind != Kind::Cut && !(heard > remaining - 0.4 && heard < remaining + 0.3))
                placed << QStringLiteral("%1 s of sound from %2 s").arg(heard).arg(from);
        }
        if (picture && row.kind != Kind::Cut && errors.isEmpty()) {
            const int last = int(std::lround(row.length * 30)) - 1;
            expect(QTest::qWaitFor([&] { return readBarcode(player.currentImage()) == last; }, 5000),
                   QStringLiteral("ended on frame %1").arg(readBarcode(player.currentImage())));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        if (row.misplaced)
            QEXPECT_FAIL("", row.misplaced, Continue);
        QVERIFY2(placement.isEmpty(), qPrintable(placement.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestCorpus)
#include "tst_corpus.moc"
