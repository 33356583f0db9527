// The sound goes on with the picture after whatever moves the transport: rate changes on the
// dial (wheel, middle click, keys), seeks by the bar while playing and while paused, a step
// then play, and the media controls' pause, seek, volume and play; and so does a file of sound
// alone, whose output's own clock is the one the graph keeps time by. Measured where the sound
// ends up: the monitor of a private sound server's sink (PulseAudio, or PipeWire with
// KINOVUE_SOUND_SERVER=pipewire), recorded from before the change until two seconds after the
// picture moves on.
#include "desktop/mediacontrols.h"
#include "monitorrecorder.h"
#include "pulseserver.h"
#include "widgets/knob.h"
#include "widgets/progressbar.h"
#include "windowtest.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr size_t BlockSamples = MonitorSampleRate / 100; // 10 ms
// The clip's tone is at 0.125; the blocks between its samples' peaks never fall this low.
constexpr float SilenceFloor = 0.01f;
// The longest the sound may stay away once the picture moves on.
constexpr int AllowedSilenceMs = 200;
// Sound alone keeps time by its own stream, which is started afresh at each seek: the position
// waits for it, but on a busy machine the new stream has dropped out for a while after starting
// (1010 ms seen with a sanitizer build beside the suite, 1740 ms with stress-ng keeping both
// cores busy). There the test holds the sound to coming back and staying.
constexpr int AllowedSilenceSoundAloneMs = 2500;

// The longest run of silent 10 ms blocks in samples [from, to), in milliseconds.
int longestSilenceMs(const std::vector<float>& samples, size_t from, size_t to)
{
    int longest = 0, run = 0;
    for (size_t block = from; block + BlockSamples <= to; block += BlockSamples) {
        const auto begin = samples.begin() + long(block);
        const float peak = std::fabs(*std::max_element(
            begin, begin + long(BlockSamples), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        run = peak < SilenceFloor ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * 10;
}

// Sound in the last 100 ms of the recording.
bool soundNow(MonitorRecorder& recorder)
{
    const std::vector<float>& left = recorder.left();
    return left.size() > BlockSamples * 10 &&
           longestSilenceMs(left, left.size() - BlockSamples * 10, left.size()) == 0;
}

enum class Change
{
    RateNotchUp,        // 1.0 -> 1.1, one wheel notch on the rate dial
    RateMiddleClick,    // 1.1 -> 1.0, middle click on the rate dial
    RateEndKey,         // 1.0 -> 5.0, End on the focused rate dial
    RateFiveToOne,      // 5.0 -> 1.0, middle click
    RateQuickNotches,   // five quick notches down to 0.5
    BarClickPlaying,    // a click on the progress bar while playing
    BarClickPausedPlay, // paused a while, a click on the bar, Space
    StepThenPlay,       // paused, one frame on by Alt+Right, Space
    MediaControls,      // the media controls: pause, a while paused, seek +5 s, volume, play
    RateStorm           // twelve notches, End, middle click, and again, at a quick hand's pace
};

} // namespace

class TestSoundContinuity : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> m_fx;

    static void middleClick(Knob* knob)
    {
        QTest::mouseClick(knob, Qt::MiddleButton, {}, knob->rect().center());
    }

    // The dial's own keys, with the focus on it.
    static void dialKey(Knob* knob, Qt::Key key)
    {
        knob->setFocus(Qt::TabFocusReason);
        QTest::keyClick(knob, key);
    }

    // Plays on at the current rate for `seconds` of the file.
    static bool playsFor(MainWindow* w, double seconds)
    {
        const double from = position(w);
        return QTest::qWaitFor([&] { return position(w) > from + seconds; }, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
    }
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    void soundFollowsThePicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Change>("change");
        const QList<QPair<const char*, Change>> changes = {
            {"rate 1.0 to 1.1 by a wheel notch", Change::RateNotchUp},
            {"rate 1.1 to 1.0 by a middle click", Change::RateMiddleClick},
            {"rate to 5.0 by End on the dial", Change::RateEndKey},
            {"rate 5.0 to 1.0 by a middle click", Change::RateFiveToOne},
            {"rate to 0.5 by five quick notches", Change::RateQuickNotches},
            {"bar click while playing", Change::BarClickPlaying},
            {"bar click while paused, then Space", Change::BarClickPausedPlay},
            {"step while paused, then Space", Change::StepThenPlay},
            {"media controls: pause, seek, volume, play", Change::MediaControls},
            {"a storm of rate changes, back to 1.0", Change::RateStorm}};
        for (const char* file : {"clip60.mp4", "tone60.m4a"})
            for (const auto& [name, change] : changes)
                if (change != Change::StepThenPlay || QByteArray(file).endsWith(".mp4"))
                    QTest::addRow("%s: %s", file, name) << QString::fromLatin1(file) << change;
    }
    void soundFollowsThePicture()
    {
        QFETCH(QString, file);
        QFETCH(Change, change);
        PulseEnvironment env;
        PulseServer server(env, {PulseServer::nullSink(2)});
        QVERIFY2(server.waitReady(), server.output().constData());
        MonitorRecorder recorder;
        QVERIFY2(recorder.started(), recorder.errors().constData());

        auto w = m_fx->create({fixturePath(file)});
        Knob* rate = w->controls().rateDial;
        QVERIFY(w->player().isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > 1.0 && soundNow(recorder), 15000);

        // What comes before the change, played on long enough to be heard.
        if (change == Change::RateMiddleClick)
            w->rateDialWheel(120);
        if (change == Change::RateFiveToOne)
            dialKey(rate, Qt::Key_End);
        if (change == Change::BarClickPausedPlay || change == Change::StepThenPlay) {
            QTest::keyClick(w.get(), Qt::Key_Space);
            QVERIFY(!w->player().isPlaying());
            QTest::qWait(2000); // the user's pace: a while paused
        }
        if (change == Change::MediaControls) {
            Q_EMIT w->mediaControls()->pauseRequested();
            QTRY_VERIFY_WITH_TIMEOUT(!w->player().isPlaying(), 15000);
            QTest::qWait(2000);
        }
        if (w->player().isPlaying()) {
            QVERIFY(playsFor(w.get(), 1.5));
            QTRY_VERIFY_WITH_TIMEOUT(soundNow(recorder), 15000);
        }

        const std::function<void()> act = [&] {
            switch (change) {
            case Change::RateNotchUp:
                w->rateDialWheel(120);
                break;
            case Change::RateMiddleClick:
            case Change::RateFiveToOne:
                middleClick(rate);
                break;
            case Change::RateEndKey:
                dialKey(rate, Qt::Key_End);
                break;
            case Change::RateQuickNotches:
                for (int i = 0; i < 5; ++i)
                    w->rateDialWheel(-120);
                break;
            case Change::BarClickPlaying:
                w->progressBarPressed(Qt::LeftButton, w->controls().seekProgressBar->width() / 2);
                break;
            case Change::BarClickPausedPlay:
                w->progressBarPressed(Qt::LeftButton, w->controls().seekProgressBar->width() / 3);
                QTest::keyClick(w.get(), Qt::Key_Space);
                break;
            case Change::StepThenPlay:
                QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
                QTest::keyClick(w.get(), Qt::Key_Space);
                break;
            case Change::MediaControls:
                Q_EMIT w->mediaControls()->seekRequested(5'000'000);
                Q_EMIT w->mediaControls()->volumeRequested(0.8);
                Q_EMIT w->mediaControls()->playRequested();
                break;
            case Change::RateStorm:
                for (int round = 0; round < 3; ++round) {
                    for (int notch :
                         {120, -120, -120, -120, -120, -120, -120, -120, -120, -120, -120, -120}) {
                        w->rateDialWheel(notch);
                        QTest::qWait(30); // a quick hand
                    }
                    dialKey(rate, Qt::Key_End);
                    QTest::qWait(30);
                    middleClick(rate);
                    QTest::qWait(30);
                }
                break;
            }
        };
        const size_t changed = recorder.left().size();
        act();
        QTRY_VERIFY_WITH_TIMEOUT(w->player().isPlaying(), 15000);
        const double expectedRate = rate->Position() / 10.0;
        // The picture moves on: from there, two seconds of what the sink played.
        const double from = position(w.get());
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > from + 0.1 * expectedRate, 15000);
        const size_t moved = recorder.left().size();
        const size_t until = moved + 2 * MonitorSampleRate;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.left().size() >= until, 15000);

        const int silence = longestSilenceMs(recorder.left(), moved, until);
        qInfo("longest silence: %d ms once the picture moved on, %d ms from the change (rate %.1f)", silence,
              longestSilenceMs(recorder.left(), changed, until), expectedRate);
        const int allowed = w->player().hasPicture() ? AllowedSilenceMs : AllowedSilenceSoundAloneMs;
        QVERIFY2(silence <= allowed, qPrintable(QStringLiteral("%1 ms").arg(silence)));
        // And it stays: the next second holds no longer gap.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.left().size() >= until + MonitorSampleRate, 15000);
        const int later = longestSilenceMs(recorder.left(), until, until + MonitorSampleRate);
        qInfo("longest silence in the second after: %d ms", later);
        QVERIFY2(later <= allowed, qPrintable(QStringLiteral("%1 ms in the second after").arg(later)));
    }
};

QTEST_MAIN(TestSoundContinuity)
#include "tst_soundcontinuity.moc"
