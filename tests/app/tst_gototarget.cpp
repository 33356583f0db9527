// Going to a time or a frame: what the user may type and where it leads.
#include "player/gototarget.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(GoToError)

namespace {

constexpr double ntsc = 30000.0 / 1001.0;

} // namespace

class TestGoToTarget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A time is expected as plain seconds, a frame n as (n + 0.5) / frameRate, the middle of its
    // span rather than its start.
    void good_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("expected");
        QTest::newRow("seconds") << "12" << 30.0 << 100.0 << 12.0;
        QTest::newRow("zero") << "0" << 30.0 << 100.0 << 0.0;
        QTest::newRow("seconds with a fraction") << "12.5" << 30.0 << 100.0 << 12.5;
        QTest::newRow("m:ss") << "1:05" << 30.0 << 100.0 << 65.0;
        QTest::newRow("m:ss, one digit of seconds") << "1:5" << 30.0 << 100.0 << 65.0;
        QTest::newRow("m:ss with a fraction") << "1:05.25" << 30.0 << 100.0 << 65.25;
        QTest::newRow("seconds a hair under 60") << "0:59.999" << 30.0 << 100.0 << 59.999;
        // The leading field may pass 59: 75 * 60 + 30 = 4530. Only the fields after a colon are
        // held below 60.
        QTest::newRow("minutes past the hour") << "75:30" << 30.0 << 0.0 << 4530.0;
        QTest::newRow("h:mm:ss") << "1:02:03" << 30.0 << 0.0 << 3723.0;
        QTest::newRow("h:mm:ss with a fraction") << "1:02:03.5" << 30.0 << 0.0 << 3723.5;
        QTest::newRow("a millisecond") << "0:00:00.001" << 30.0 << 1.0 << 0.001;
        QTest::newRow("spaces around") << "  1:05 " << 30.0 << 100.0 << 65.0;
        QTest::newRow("full-width, as an input method types")
            << QStringLiteral("１：０５．５") << 30.0 << 100.0 << 65.5;
        // The duration itself is still a valid target; the bad rows refuse 1:40.5 for the same 100
        // seconds.
        QTest::newRow("the end itself") << "1:40" << 30.0 << 100.0 << 100.0;
        QTest::newRow("no end known") << "99:00:00" << 30.0 << 0.0 << 356400.0;
        QTest::newRow("frame 0") << "#0" << 30.0 << 100.0 << 0.5 / 30;
        QTest::newRow("frame 1234") << "#1234" << 30.0 << 100.0 << 1234.5 / 30;
        QTest::newRow("frame, space after #") << "# 12" << 25.0 << 100.0 << 12.5 / 25;
        QTest::newRow("frame, full-width") << QStringLiteral("＃１２") << 25.0 << 100.0 << 12.5 / 25;
        QTest::newRow("frame at 29.97") << "#1" << ntsc << 100.0 << 1.5 / ntsc;
        QTest::newRow("frame without an end known") << "#90000" << 30.0 << 0.0 << 90000.5 / 30;
        // The last frame ends at the file's end, before its nominal end: the middle of what shows.
        QTest::newRow("last frame cut short") << "#30" << 30.0 << 1.01 << 1.005;
    }
    void good()
    {
        QFETCH(QString, text);
        QFETCH(double, frameRate);
        QFETCH(double, duration);
        QFETCH(double, expected);
        const base::Expected<double, GoToError> target = goToTarget(text, frameRate, duration);
        // The message may be evaluated even when the check passes, so error() is read only if
        // there is no value.
        QVERIFY2(target, qPrintable(goToErrorText(target ? GoToError::Empty : target.error())));
        // QCOMPARE allows doubles a tiny relative difference, so the last bit of a division does
        // not matter.
        QCOMPARE(*target, expected);
    }

    void bad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<double>("duration");
        QTest::addColumn<GoToError>("error");
        QTest::newRow("nothing") << "" << 30.0 << 100.0 << GoToError::Empty;
        QTest::newRow("spaces") << "   " << 30.0 << 100.0 << GoToError::Empty;
        // The row name carries the text, so a failure shows which input was wrongly accepted.
        for (const char* text : {"abc", "1:2:3:4", "-5", "+3", "1e3", "12.", ".5", "1:", ":30", "1::2",
                                 "1:05:", "#", "#-1", "#1.5", "#12a", "1,5", "12 s", "1:02.5:03", "0x10"})
            QTest::newRow(qPrintable(QStringLiteral("malformed '%1'").arg(text)))
                << text << 30.0 << 100.0 << GoToError::Malformed;
        // Read as 120 seconds this would fit within 1000, so only the field's range can refuse it.
        QTest::newRow("60 seconds in m:ss") << "1:60" << 30.0 << 1000.0 << GoToError::FieldOutOfRange;
        QTest::newRow("60 minutes in h:mm:ss") << "1:60:00" << 30.0 << 0.0 << GoToError::FieldOutOfRange;
        QTest::newRow("60 seconds in h:mm:ss") << "0:59:60" << 30.0 << 0.0 << GoToError::FieldOutOfRange;
        QTest::newRow("frame without a frame rate") << "#5" << 0.0 << 100.0 << GoToError::NoFrameRate;
        // Comparisons with NaN are false, so a plain "rate <= 0" test would let this one through.
        QTest::newRow("frame, frame rate not a number") << "#5" << qQNaN() << 100.0 << GoToError::NoFrameRate;
        QTest::newRow("past the end") << "1:40.5" << 30.0 << 100.0 << GoToError::PastEnd;
        // Frame 30 would start at exactly 1.0, where nothing is left to show.
        QTest::newRow("frame starting at the end") << "#30" << 30.0 << 1.0 << GoToError::PastEnd;
        // Twenty digits overflow a 64-bit integer; the answer must still be PastEnd, even with no
        // end known.
        QTest::newRow("frame number beyond any")
            << "#99999999999999999999" << 30.0 << 0.0 << GoToError::PastEnd;
        QTest::newRow("time beyond any file") << "999999999:00:00" << 30.0 << 0.0 << GoToError::PastEnd;
    }
    void bad()
    {
        QFETCH(QString, text);
        QFETCH(double, frameRate);
        QFETCH(double, duration);
        QFETCH(GoToError, error);
        const base::Expected<double, GoToError> target = goToTarget(text, frameRate, duration);
        QVERIFY2(!target, qPrintable(QString::number(target ? *target : 0.0)));
        QCOMPARE(target.error(), error);
    }

    // A frame's target lies inside it however its timestamps are rounded: to the millisecond
    // (container clocks), to the microsecond, or a nanosecond off either way.
    void frameTargetsLandInTheirFrame_data()
    {
        QTest::addColumn<double>("frameRate");
        QTest::newRow("23.976") << 24000.0 / 1001.0;
        QTest::newRow("25") << 25.0;
        QTest::newRow("29.97") << ntsc;
        QTest::newRow("30") << 30.0;
        QTest::newRow("59.94") << 60000.0 / 1001.0;
        QTest::newRow("120") << 120.0;
    }
    void frameTargetsLandInTheirFrame()
    {
        QFETCH(double, frameRate);
        // The duration passed below is 0.0, so even the largest frame number is not refused as
        // past the end.
        for (qint64 n : {0LL, 1LL, 2LL, 29LL, 30LL, 1001LL, 12345LL, 107892LL, 1000000LL}) {
            const auto target = goToTarget(QStringLiteral("#%1").arg(n), frameRate, 0.0);
            QVERIFY(target);
            // At 120 fps half a frame is about 4.17 ms, while rounding to a millisecond moves the
            // target by at most 0.5 ms.
            for (double unit : {1e-3, 1e-6, 1e-9}) {
                const double rounded = std::round(*target / unit) * unit;
                for (double off : {-1e-9, 0.0, 1e-9}) {
                    // Rounding down, not toward zero, makes a time just before 0 read as frame -1
                    // instead of passing as frame 0.
                    const auto frame = qint64(std::floor((rounded + off) * frameRate));
                    QVERIFY2(frame == n,
                             qPrintable(QStringLiteral("frame %1 at %2 fps: %3 s reads as frame %4")
                                            .arg(n)
                                            .arg(frameRate)
                                            .arg(rounded + off, 0, 'g', 17)
                                            .arg(frame)));
                }
            }
        }
    }

    void timeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00:00.000";
        QTest::newRow("fraction") << 65.25 << "0:01:05.250";
        QTest::newRow("hours") << 3723.5 << "1:02:03.500";
        QTest::newRow("many hours") << 36000.0 << "10:00:00.000";
        // Without the carry this would print 60 in the seconds field, which goToTarget refuses.
        QTest::newRow("rounding carries to the minute") << 59.9996 << "0:01:00.000";
        QTest::newRow("negative") << -3.0 << "0:00:00.000";
        QTest::newRow("not a number") << qQNaN() << "0:00:00.000";
    }
    void timeText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(goToTimeText(seconds), text);
        // And it reads back to the same millisecond.
        const auto back = goToTarget(text, 0.0, 0.0);
        QVERIFY(back);
        // Texts are compared, not seconds: 59.9996 comes back as 60.0, yet both print 0:01:00.000.
        QCOMPARE(goToTimeText(*back), text);
    }

    // The errors are listed by hand, so a new GoToError value is covered only once it is added
    // here.
    void everyErrorIsTold()
    {
        QStringList texts;
        for (GoToError error : {GoToError::Empty, GoToError::Malformed, GoToError::FieldOutOfRange,
                                GoToError::NoFrameRate, GoToError::PastEnd}) {
            const QString text = goToErrorText(error);
            QVERIFY(!text.isEmpty());
            QVERIFY2(!texts.contains(text), qPrintable(text));
            texts << text;
        }
    }
};

QTEST_GUILESS_MAIN(TestGoToTarget)
#include "tst_gototarget.moc"
