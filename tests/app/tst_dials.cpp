// The rate and volume dials as the main window applies them, and the output level bars.
#include "fixtures.h"
#include "player/dials.h"
#include "pulseserver.h"
#include "widgets/knob.h"
#include "windowtest.h"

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
        QCOMPARE(w->controls().rateDial->Position(), 50);
        QCOMPARE(w->controls().volumeDial->Position(), 30);
        QCOMPARE(w->controls().rateDial->toolTip(), ratePhrase());
        QCOMPARE(w->controls().volumeDial->toolTip(), volumeHint(50));
        w->rateDialWheel(-120);
        w->volumeDialPressed(Qt::MiddleButton);
        QCOMPARE(w->controls().volumeDial->Position(), 0);
        // No graph yet: the read values stay and go back to the file unchanged.
        QCOMPARE(w->settings().rate, 99);
        QCOMPARE(w->settings().volume, 30);
        QCOMPARE(w->controls().rateDial->toolTip(), ratePhrase());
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
        QCOMPARE(w->controls().volumeDial->toolTip(), volumeHint(50));
        QCOMPARE(w->controls().rateDial->toolTip(), rateHint(1.0));
        QCOMPARE(w->controls().rateDial->lineColor(), QColor(0, 0, 0x80));
        QCOMPARE(w->player().volume(), -1875L);
    }

    void middleButtonAndWheel()
    {
        auto w = m_fx->create({fixturePath("clip_b.mp4")}, false);
        w->controls().rateDial->setPosition(30);
        QCOMPARE(w->settings().rate, 30);
        QCOMPARE(w->controls().rateDial->lineColor(), QColor(255, 99, 71));
        QCOMPARE(w->player().rate(), 3.0);
        // The middle button gives normal speed and silence.
        QTest::mouseClick(w->controls().rateDial, Qt::MiddleButton);
        QCOMPARE(w->controls().rateDial->Position(), 10);
        QTest::mouseClick(w->controls().volumeDial, Qt::MiddleButton);
        QCOMPARE(w->controls().volumeDial->Position(), 0);
        QCOMPARE(w->player().volume(), -10000L);
        // One step per wheel event, whatever its size, limited to the range.
        w->volumeDialWheel(1);
        QCOMPARE(w->controls().volumeDial->Position(), 5);
        w->volumeDialWheel(-1200);
        w->volumeDialWheel(-120);
        QCOMPARE(w->controls().volumeDial->Position(), 0);
        w->controls().volumeDial->setPosition(100);
        w->volumeDialWheel(120);
        QCOMPARE(w->controls().volumeDial->Position(), 100);
        w->controls().rateDial->setPosition(1);
        w->rateDialWheel(-120);
        QCOMPARE(w->controls().rateDial->Position(), 1);
        w->rateDialWheel(0); // a zero delta leaves it
        QCOMPARE(w->controls().rateDial->Position(), 1);
        w->rateDialWheel(120);
        QCOMPARE(w->controls().rateDial->Position(), 2);
        QCOMPARE(w->settings().rate, 2);
    }

    // The dial's end sets 5.0x on the playing graph and playback goes on at it. (How fast five
    // seconds of media go by at 5.0x is measured by bench/transport.sh.)
    void dialEndPlaysAtFiveTimesSpeed()
    {
        auto w = m_fx->create({fixturePath("long200.mp4")}, false);
        w->controls().rateDial->setPosition(50);
        QCOMPARE(w->settings().rate, 50);
        QCOMPARE(w->player().rate(), 5.0);
        QTRY_VERIFY(position(w.get()) > 1.0);
        const double start = position(w.get());
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > start + 5.0, 30000);
        QCOMPARE(w->player().rate(), 5.0);
    }

    void storedRateTakesEffectAtOpen()
    {
        // Applied right after playback starts, while the first frame may still be on its way.
        m_fx->writeFile(m_fx->iniPath(), "[video]\r\nsokudoVar=50\r\n[keikoku]\r\nOnOff=0\r\n");
        auto w = m_fx->create({fixturePath("long200.mp4")}, false);
        QCOMPARE(w->player().rate(), 5.0);
        QTRY_VERIFY_WITH_TIMEOUT(position(w.get()) > 5.0, 30000);
        // Still at the stored rate once it plays (the first frame did not reset it).
        QCOMPARE(w->player().rate(), 5.0);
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
        QTRY_VERIFY_WITH_TIMEOUT(w->controls().leftLevelBar->value() >= 45, 10000);
        QVERIFY2(w->controls().leftLevelBar->value() <= 55,
                 qPrintable(QString::number(w->controls().leftLevelBar->value())));
        QCOMPARE(w->controls().rightLevelBar->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(tone->finished(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(w->controls().leftLevelBar->value(), 0, 10000);
        w.reset();
    }

    void noSoundServerLeavesTheBarsAtZero()
    {
        PulseEnvironment env; // nothing listens there
        auto w = m_fx->create({}, false);
        QVERIFY(!w->outputMeter());
        w->updateMeter();
        QCOMPARE(w->controls().leftLevelBar->value(), 0);
        QCOMPARE(w->controls().rightLevelBar->value(), 0);
    }
};

QTEST_MAIN(TestDials)
#include "tst_dials.moc"
