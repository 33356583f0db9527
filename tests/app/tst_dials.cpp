// The rate and volume dials as the main window applies them, and the output level bars.
#include "fixtures.h"
#include "player/dials.h"
#include "pulseserver.h"
#include "widgets/knob.h"
#include "windowtest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>

class TestDials : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }

    void meterLevels_data()
    {
        QTest::addColumn<float>("peak");
        QTest::addColumn<int>("level");
        QTest::newRow("silence") << 0.0f << 0;
        QTest::newRow("half") << 0.5f << 50;
        QTest::newRow("half way down rounds to even") << 0.125f << 12;
        QTest::newRow("full") << 1.0f << 100;
        QTest::newRow("over full") << 1.5f << 100;
    }
    void meterLevels()
    {
        QFETCH(float, peak);
        QFETCH(int, level);
        QCOMPARE(meterLevel(peak), level);
    }

    void dialsBeforeAnyFileChangeNothingElse()
    {
        m_fx->writeFile(m_fx->iniPath(),
                        "[video]\r\nsokudoVar=99\r\nonryoVar=30\r\n[keikoku]\r\nOnOff=0\r\n");
        auto w = m_fx->create({}, false);
        QCOMPARE(w->knbSokudo->Position(), 50);
        QCOMPARE(w->knbOnryo->Position(), 30);
        QCOMPARE(w->knbSokudo->toolTip(), ratePhrase());
        QCOMPARE(w->knbOnryo->toolTip(), volumeHint(50));
        w->knbSokudoMouseWheel(-120);
        w->knbOnryoMouseDown(Qt::MiddleButton);
        QCOMPARE(w->knbOnryo->Position(), 0);
        // No graph yet: the read values stay and go back to the file unchanged.
        QCOMPARE(w->settings().rate, 99);
        QCOMPARE(w->settings().volume, 30);
        QCOMPARE(w->knbSokudo->toolTip(), ratePhrase());
        QVERIFY(w->close());
        const QByteArray ini = WindowFixture::readFile(m_fx->iniPath());
        QVERIFY(ini.contains("sokudoVar=99\r\n"));
        QVERIFY(ini.contains("onryoVar=30\r\n"));
    }

    void openingAppliesBothDials()
    {
        auto w = m_fx->create({fixturePath("clip_b.mp4")}, false);
        QCOMPARE(w->settings().volume, 50);
        QCOMPARE(w->settings().rate, 10);
        QCOMPARE(w->knbOnryo->toolTip(), volumeHint(50));
        QCOMPARE(w->knbSokudo->toolTip(), rateHint(1.0));
        QCOMPARE(w->knbSokudo->lineColor(), QColor(0, 0, 0x80));
        QCOMPARE(w->session().graph()->volume(), -1875L);
    }

    void middleButtonAndWheel()
    {
        auto w = m_fx->create({fixturePath("clip_b.mp4")}, false);
        w->knbSokudo->setPosition(30);
        QCOMPARE(w->settings().rate, 30);
        QCOMPARE(w->knbSokudo->lineColor(), QColor(255, 99, 71));
        QCOMPARE(w->session().graph()->rate(), 3.0);
        // The middle button gives normal speed and silence.
        QTest::mouseClick(w->knbSokudo, Qt::MiddleButton);
        QCOMPARE(w->knbSokudo->Position(), 10);
        QTest::mouseClick(w->knbOnryo, Qt::MiddleButton);
        QCOMPARE(w->knbOnryo->Position(), 0);
        QCOMPARE(w->session().graph()->volume(), -10000L);
        // One step per wheel event, whatever its size, limited to the range.
        w->knbOnryoMouseWheel(1);
        QCOMPARE(w->knbOnryo->Position(), 5);
        w->knbOnryoMouseWheel(-1200);
        w->knbOnryoMouseWheel(-120);
        QCOMPARE(w->knbOnryo->Position(), 0);
        w->knbOnryo->setPosition(100);
        w->knbOnryoMouseWheel(120);
        QCOMPARE(w->knbOnryo->Position(), 100);
        w->knbSokudo->setPosition(1);
        w->knbSokudoMouseWheel(-120);
        QCOMPARE(w->knbSokudo->Position(), 1);
        w->knbSokudoMouseWheel(0); // a zero delta leaves it
        QCOMPARE(w->knbSokudo->Position(), 1);
        w->knbSokudoMouseWheel(120);
        QCOMPARE(w->knbSokudo->Position(), 2);
        QCOMPARE(w->settings().rate, 2);
    }

    void fiveTimesSpeedPlaysFaster()
    {
        auto w = m_fx->create({fixturePath("long200.mp4")}, false);
        w->knbSokudo->setPosition(50);
        QTRY_VERIFY(position(w.get()) > 1.0);
        const double start = position(w.get());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(position(w.get()) > start + 5.0);
        // Five seconds of media in well under five seconds of wall time.
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    }

    void storedRateTakesEffectAtOpen()
    {
        // Applied right after playback starts, while the first frame may still be on its way.
        m_fx->writeFile(m_fx->iniPath(), "[video]\r\nsokudoVar=50\r\n[keikoku]\r\nOnOff=0\r\n");
        auto w = m_fx->create({fixturePath("long200.mp4")}, false);
        QCOMPARE(w->session().graph()->rate(), 5.0);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(position(w.get()) > 5.0);
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    }

    void meterShowsTheOutputLevel()
    {
        if (!PulseServer::available() || !Playback::available())
            QSKIP("pulseaudio and paplay are needed");
        // A server of its own: the meter shows everything the output plays, other tests' sound too.
        PulseEnvironment env;
        PulseServer server(env, {PulseServer::nullSink(2)});
        QVERIFY2(server.waitReady(), server.output().constData());
        auto w = m_fx->create({}, false);
        QVERIFY(w->outputMeter());
        std::unique_ptr<Playback> tone = Playback::file(fixturePath("tone_left.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(w->pbarVolL->value() >= 45, 10000);
        QVERIFY2(w->pbarVolL->value() <= 55, qPrintable(QString::number(w->pbarVolL->value())));
        QCOMPARE(w->pbarVolR->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(tone->finished(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(w->pbarVolL->value(), 0, 10000);
        w.reset();
    }

    void noSoundServerLeavesTheBarsAtZero()
    {
        PulseEnvironment env; // nothing listens there
        auto w = m_fx->create({}, false);
        QVERIFY(!w->outputMeter());
        w->Timer2Timer(nullptr);
        QCOMPARE(w->pbarVolL->value(), 0);
        QCOMPARE(w->pbarVolR->value(), 0);
    }
};

QTEST_MAIN(TestDials)
#include "tst_dials.moc"
