/*
 * Checks the knob's drawing by sampling single pixels at places where the geometry fixes the
 * colour. Two tests render the widget afresh with grab, which suits checks of state such as focus
 * or size. The third reads the screen instead and records paint events, because a fresh rendering
 * would hide a stale line left by a partial repaint. Colours come from the knob's own palette or
 * are set by the test, so the checks do not depend on a theme.
 */
#include "tst_knobpaint.h"

#include "knobfixture.h"

#include <QPaintEvent>
#include <QScreen>

namespace {

// Within antialiasing of the expected colour.
bool near(QColor actual, QColor expected, int tolerance = 40)
{
    // Each channel is compared separately and alpha is ignored. Navy against black differs by 128
    // in blue, well over the default 40, so the two cannot be confused.
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor c)
{
    return c.name();
}

// A macro, not a function, because QVERIFY2 returns from the function it stands in and reports
// that line; here both must be the test's own. The arguments are evaluated more than once.
#define VERIFY_COLOR(image, point, expected)                                                                 \
    QVERIFY2(near((image).pixelColor(point), (expected)),                                                    \
             qPrintable(QString("pixel (%1, %2) is %3, expected %4")                                         \
                            .arg((point).x())                                                                \
                            .arg((point).y())                                                                \
                            .arg(describe((image).pixelColor(point)), describe(expected))))

// The regions the knob was asked to paint.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            // Regions are added up, so a repaint split over several events is judged as a whole.
            painted += static_cast<QPaintEvent*>(e)->region();
            ++count;
        }
        // Lets the event go on to the knob, which must really paint for the screen check to work.
        return false;
    }
};

// What the window really shows, including partial repaints (unlike QWidget::grab, which paints
// the widget afresh).
QImage shown(KnobFixture& f)
{
    const QImage window = f.window.screen()->grabWindow(f.window.winId()).toImage();
    // geometry() is relative to the parent, so the crop fits a knob placed directly in the window,
    // with one image pixel to each widget pixel.
    return window.copy(f.knob->geometry());
}

} // namespace

void TestKnobPaint::indicatorAndRing()
{
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    // Focus turns the upper-left ring black, so the knob must be without it for the first image.
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    const QColor face = f.knob->palette().color(QPalette::Button);
    const QColor shadow = f.knob->palette().color(QPalette::Dark);
    const QColor navy(0, 0, 0x80);
    f.knob->setLineColor(navy);

    QImage image = f.knob->grab().toImage();
    VERIFY_COLOR(image, QPoint(20, 9), navy); // straight up, 7 to 15 pixels from the centre
    VERIFY_COLOR(image, QPoint(20, 20), face);
    VERIFY_COLOR(image, QPoint(20, 39), QColor(Qt::black)); // lower-right ring: enabled
    VERIFY_COLOR(image, QPoint(20, 0), shadow);             // upper-left ring: no focus

    f.knob->setFocus();
    QTRY_VERIFY(f.knob->hasFocus());
    image = f.knob->grab().toImage();
    VERIFY_COLOR(image, QPoint(20, 0), QColor(Qt::black));

    f.knob->setPosition(0); // 240 degrees: from (17, 26) to (13, 33)
    f.knob->setEnabled(false);
    image = f.knob->grab().toImage();
    VERIFY_COLOR(image, QPoint(15, 29), navy);
    // The indicator's former place, straight up, must show the face again.
    VERIFY_COLOR(image, QPoint(20, 9), face);
    VERIFY_COLOR(image, QPoint(20, 39), shadow);
}

void TestKnobPaint::largerKnobDrawsLargerIndicator()
{
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    f.knob->setLineColor(Qt::red);
    f.knob->resize(60, 60); // radius 30: the indicator runs from (30, 13) to (30, 5)
    const QImage image = f.knob->grab().toImage();
    QCOMPARE(image.size(), QSize(60, 60));
    VERIFY_COLOR(image, QPoint(30, 7), QColor(Qt::red));
    VERIFY_COLOR(image, QPoint(30, 12), QColor(Qt::red));
    // 14 pixels from the centre: inside the 7 to 15 that a radius of 20 would give, but short of
    // the 17 where this indicator begins.
    VERIFY_COLOR(image, QPoint(30, 16), f.knob->palette().color(QPalette::Button));
    VERIFY_COLOR(image, QPoint(30, 30), f.knob->palette().color(QPalette::Button));
}

void TestKnobPaint::positionWriteRepaintsOnlyTheIndicator_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("up to max") << 50 << 100;
    QTest::newRow("min to up") << 0 << 50;
    // Writing the value already held must still cause a repaint, as the test waits for one in
    // every row.
    QTest::newRow("same value") << 50 << 50;
}

void TestKnobPaint::positionWriteRepaintsOnlyTheIndicator()
{
    QFETCH(int, from);
    QFETCH(int, to);
    KnobFixture f(0, 100, from);
    QVERIFY(f.show());
    const QColor face = f.knob->palette().color(QPalette::Button);
    const QColor red(Qt::red);
    // Taken before the write, since angle() follows the position and the old line's place is
    // needed later.
    const knob::IndicatorEnds before = knob::indicatorEnds(f.knob->angle(), 20);
    const QPoint oldMiddle = (before.inner + before.outer) / 2;
    f.knob->setLineColor(red); // repaints the whole knob
    // Waits until the full repaint has reached the screen; the recorder is installed only
    // afterwards, or it would count that repaint as well.
    QTRY_VERIFY(near(shown(f).pixelColor(oldMiddle), red));

    PaintRecorder recorder(f.knob);
    f.knob->setPosition(to);
    const knob::IndicatorEnds after = knob::indicatorEnds(f.knob->angle(), 20);
    QTRY_VERIFY(recorder.count > 0);
    // Erasing the old line and drawing the new one may touch both bounding rectangles, and nothing
    // else.
    const QRegion allowed = QRegion(knob::indicatorBounds(before)) + knob::indicatorBounds(after);
    const QRect extra = (recorder.painted - allowed).boundingRect();
    QVERIFY2(extra.isEmpty(), qPrintable(QString("repainted beyond the indicator: %1,%2 %3x%4")
                                             .arg(extra.x())
                                             .arg(extra.y())
                                             .arg(extra.width())
                                             .arg(extra.height())));

    // The window shows the new line and no trace of the old one.
    const QImage image = shown(f);
    const QPoint newMiddle = (after.inner + after.outer) / 2;
    VERIFY_COLOR(image, newMiddle, red);
    // With equal values the old middle lies on the new line and is rightly red.
    if (from != to)
        VERIFY_COLOR(image, oldMiddle, face);
}
