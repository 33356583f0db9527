/*
 * Checks the pure functions behind the knob, without a window: rounding, position to angle and
 * back, limiting, pointer geometry, squaring, the indicator line and key steps. Each function has
 * a table of rows and a case that compares one result per row, or a few. The scale runs from 240
 * degrees at min to -60 at max, counter-clockwise from the right, so a position turns 300 degrees
 * in all; angleInterval() supplies the degrees per unit to both conversions.
 */
#include "tst_knobmath.h"

#include "widgets/knobmath.h"

#include <QTest>

#include <limits>

using namespace knob;

namespace {
// The ends of int, for rows in which a span, sum or step does not fit into an int.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
} // namespace

void TestKnobMath::roundHalfEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("expected");
    // A tie goes to the even neighbour, so 0.5 and 2.5 go down while 1.5 goes up. Rounding halves
    // away from zero would give 1 and 3 for the first and third rows.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    // These two lie close to the tie without being one, so they go to the nearest integer,
    // whatever its parity.
    QTest::newRow("just below a half") << 2.4999999 << 2;
    QTest::newRow("just above a half") << 2.5000001 << 3;
    // Converting a double outside the range of int is undefined in C++, so the limit has to come
    // before the conversion.
    QTest::newRow("beyond int saturates") << 1e300 << kIntMax;
    QTest::newRow("below int saturates") << -1e300 << kIntMin;
}

void TestKnobMath::roundHalfEven()
{
    QFETCH(double, x);
    QFETCH(int, expected);
    QCOMPARE(knob::roundHalfEven(x), expected);
}

void TestKnobMath::angleForPosition_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("angle");
    QTest::newRow("0..100 at 0") << 0 << 100 << 0 << 240;
    QTest::newRow("0..100 at 50") << 0 << 100 << 50 << 90;
    QTest::newRow("0..100 at 100") << 0 << 100 << 100 << -60;
    // 300 / 49 is 6.122 degrees per unit; 9 units above min are 55.1, rounded to 55, and 240 - 55
    // = 185.
    QTest::newRow("1..50 at 10") << 1 << 50 << 10 << 185;
    QTest::newRow("1..50 at 25") << 1 << 50 << 25 << 93;
    QTest::newRow("1..50 at 50") << 1 << 50 << 50 << -60;
    QTest::newRow("default 0..127 at 127") << 0 << 127 << 127 << -60;
    // Interval 0.5: travel 0.5 rounds to 0, travel 1.5 to 2.
    QTest::newRow("half rounds down to even") << 0 << 600 << 1 << 240;
    QTest::newRow("half rounds up to even") << 0 << 600 << 3 << 238;
    // There is no span to divide by, and the result is the angle of min.
    QTest::newRow("min equals max") << 5 << 5 << 5 << 240;
    QTest::newRow("reversed 10..0 at 10") << 10 << 0 << 10 << 240;
    // A reversed range has a negative interval, here -30, and a negative distance from min, -5.
    // Their product is again 150, so the middle stays at 90.
    QTest::newRow("reversed 10..0 at 5") << 10 << 0 << 5 << 90;
    QTest::newRow("reversed 10..0 at 0") << 10 << 0 << 0 << -60;
    // The span is 4294967295, too large for an int, so a difference taken in int would overflow.
    QTest::newRow("full int range at max") << kIntMin << kIntMax << kIntMax << -60;
    QTest::newRow("full int range at min") << kIntMin << kIntMax << kIntMin << 240;
    QTest::newRow("full int range at 0") << kIntMin << kIntMax << 0 << 90;
}

void TestKnobMath::angleForPosition()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, position);
    QFETCH(int, angle);
    // The interval is derived from the same min and max as the row, the way the two functions are
    // meant to be combined.
    QCOMPARE(knob::angleForPosition(position, min, angleInterval(min, max)), angle);
}

void TestKnobMath::positionForAngle_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("position");
    // (240 - 0) / 3 = 80 units above min. The conversion is the inverse of angleForPosition(), up
    // to rounding.
    QTest::newRow("0..100 at 0 deg") << 0 << 100 << 0 << 80;
    QTest::newRow("0..100 at 135 deg") << 0 << 100 << 135 << 35;
    QTest::newRow("0..100 at 225 deg") << 0 << 100 << 225 << 5;
    QTest::newRow("0..100 at 90 deg") << 0 << 100 << 90 << 50;
    QTest::newRow("0..100 at 240 deg") << 0 << 100 << 240 << 0;
    QTest::newRow("0..100 at -60 deg") << 0 << 100 << -60 << 100;
    // 240 / 6.122 is 39.2, rounded to 39, and min adds 1.
    QTest::newRow("1..50 at 0 deg") << 1 << 50 << 0 << 40;
    // 150 / 6.1224489... is 24.5 exactly, but the interval held in single precision is a
    // little smaller, so the quotient is just above the half and rounds up.
    QTest::newRow("1..50 at 90 deg, single-precision interval") << 1 << 50 << 90 << 26;
    // The result is not limited: -10 / 3 rounds to -3, below min. Keeping it in range is the work
    // of limitPosition().
    QTest::newRow("dead zone left, beyond min") << 0 << 100 << 250 << -3;
    QTest::newRow("dead zone right, beyond max") << 0 << 100 << -70 << 103;
    // Interval 2: quotients 119.5 and 118.5.
    QTest::newRow("half rounds up to even") << 0 << 150 << 1 << 120;
    QTest::newRow("half rounds down to even") << 0 << 150 << 3 << 118;
    // The interval has no usable value as a divisor here, so the result is min whatever the angle.
    QTest::newRow("min equals max") << 7 << 7 << 100 << 7;
    QTest::newRow("reversed 10..0 at 90 deg") << 10 << 0 << 90 << 5;
    QTest::newRow("reversed 10..0 at -60 deg") << 10 << 0 << -60 << 0;
    // 330 degrees are 1.1 times the span, which from the smallest int leads to about 2.58 billion,
    // above the largest int.
    QTest::newRow("full int range saturates") << kIntMin << kIntMax << -90 << kIntMax;
}

void TestKnobMath::positionForAngle()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, angle);
    QFETCH(int, position);
    // The interval passes from one function to the other in single precision, on which the row for
    // 1..50 at 90 degrees depends.
    QCOMPARE(knob::positionForAngle(angle, min, angleInterval(min, max)), position);
}

void TestKnobMath::limitPosition_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // The written value is 64 bits wide, so a key step past the end of int arrives here intact and
    // can still be limited.
    QTest::addColumn<qint64>("written");
    QTest::addColumn<int>("position");
    QTest::newRow("inside") << 0 << 100 << qint64(50) << 50;
    QTest::newRow("below min") << 0 << 100 << qint64(-5) << 0;
    QTest::newRow("above max") << 0 << 100 << qint64(105) << 100;
    // A reversed range sends a value beyond one end to the other end.
    QTest::newRow("reversed, beyond min") << 10 << 0 << qint64(15) << 0;
    QTest::newRow("reversed, beyond max") << 10 << 0 << qint64(-5) << 10;
    QTest::newRow("reversed, inside") << 10 << 0 << qint64(5) << 5;
    // A position at min itself counts as inside and does not jump to the other end.
    QTest::newRow("reversed, at min") << 10 << 0 << qint64(10) << 10;
    QTest::newRow("min equals max, above") << 3 << 3 << qint64(9) << 3;
    QTest::newRow("min equals max, below") << 3 << 3 << qint64(-9) << 3;
    // The addition is made in qint64; in int it would overflow before the function is called.
    QTest::newRow("beyond int") << 0 << kIntMax << qint64(kIntMax) + 10 << kIntMax;
    QTest::newRow("below int") << kIntMin << 0 << qint64(kIntMin) - 10 << kIntMin;
}

void TestKnobMath::limitPosition()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(qint64, written);
    QFETCH(int, position);
    QCOMPARE(knob::limitPosition(written, min, max), position);
}

void TestKnobMath::pointerAngle_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("deadZone");
    // The centre is (20, 20). Y grows downwards on the screen, so a point with a smaller y lies
    // above it and has a positive angle.
    const QSize knob40(40, 40);
    QTest::newRow("straight up") << knob40 << QPoint(20, 5) << 90 << false;
    // No direction exists at the centre itself, so it has a fixed answer, 90.
    QTest::newRow("centre counts as up") << knob40 << QPoint(20, 20) << 90 << false;
    // Straight down lies in the middle of the gap between the two ends, but is taken as min and so
    // falls outside the dead zone.
    QTest::newRow("straight down is min") << knob40 << QPoint(20, 35) << 240 << false;
    QTest::newRow("right") << knob40 << QPoint(35, 20) << 0 << false;
    QTest::newRow("left") << knob40 << QPoint(5, 20) << 180 << false;
    QTest::newRow("upper right") << knob40 << QPoint(30, 10) << 45 << false;
    QTest::newRow("upper left") << knob40 << QPoint(10, 10) << 135 << false;
    QTest::newRow("lower left") << knob40 << QPoint(10, 30) << 225 << false;
    QTest::newRow("lower right") << knob40 << QPoint(30, 30) << -45 << false;
    // 10 left and 17 down is 239.5 degrees, rounded to 240. The ends themselves do not belong to
    // the dead zone, which begins beyond 240 and beyond -60.
    QTest::newRow("at min edge") << knob40 << QPoint(10, 37) << 240 << false;
    QTest::newRow("at max edge") << knob40 << QPoint(30, 37) << -60 << false;
    // One pixel decides the side: left of the bottom angles run on past 240 towards 270, right of
    // it they are negative down to -90.
    QTest::newRow("just left of bottom") << knob40 << QPoint(19, 39) << 267 << true;
    QTest::newRow("just right of bottom") << knob40 << QPoint(21, 39) << -87 << true;
    QTest::newRow("dead zone left") << knob40 << QPoint(15, 35) << 252 << true;
    QTest::newRow("dead zone right") << knob40 << QPoint(25, 35) << -72 << true;
    // An odd side puts the centre at width div 2.
    QTest::newRow("odd side, centre column") << QSize(41, 41) << QPoint(20, 40) << 240 << false;
    QTest::newRow("odd side, right of centre") << QSize(41, 41) << QPoint(21, 20) << 0 << false;
}

void TestKnobMath::pointerAngle()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(int, angle);
    QFETCH(bool, deadZone);
    QCOMPARE(knob::pointerAngle(point, size), angle);
    // The dead zone is tested on the expected angle, so a wrong pointerAngle() cannot hide or
    // cause a failure in this check.
    QCOMPARE(inDeadZone(angle), deadZone);
}

void TestKnobMath::insideFace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    const QSize knob40(40, 40);
    QTest::newRow("centre") << knob40 << QPoint(20, 20) << true;
    QTest::newRow("top edge") << knob40 << QPoint(20, 0) << true;
    // This pixel is 20.02 from (20, 20) and still inside, so a plain comparison of that distance
    // with the radius of 20 would fail the row.
    QTest::newRow("left edge") << knob40 << QPoint(0, 19) << true;
    QTest::newRow("top-left corner") << knob40 << QPoint(0, 0) << false;
    QTest::newRow("bottom-right corner") << knob40 << QPoint(39, 39) << false;
    // On the diagonal (5, 5) is about 21.2 from (20, 20) and (6, 6) about 19.8, one on either side
    // of the radius of 20.
    QTest::newRow("just outside the rim") << knob40 << QPoint(5, 5) << false;
    QTest::newRow("just inside the rim") << knob40 << QPoint(6, 6) << true;
    QTest::newRow("outside the control") << knob40 << QPoint(45, 20) << false;
    // A control without size has no face, so even its own origin is outside.
    QTest::newRow("empty control") << QSize(0, 0) << QPoint(0, 0) << false;
}

void TestKnobMath::insideFace()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(knob::insideFace(point, size), inside);
}

void TestKnobMath::squareSide_data()
{
    // The side from before the resize. Whether a new width or height counts as growth is measured
    // against it.
    QTest::addColumn<int>("diameter");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");
    QTest::newRow("first size") << 0 << QSize(40, 40) << 40;
    QTest::newRow("unchanged") << 40 << QSize(40, 40) << 40;
    QTest::newRow("wider grows") << 40 << QSize(60, 40) << 60;
    QTest::newRow("narrower shrinks") << 60 << QSize(50, 60) << 50;
    // 70 exceeds 50, so the larger side is taken; without growth the smaller one is, as for 30 by
    // 35 after 40.
    QTest::newRow("growth wins over shrinking") << 50 << QSize(70, 30) << 70;
    QTest::newRow("both shrink") << 40 << QSize(30, 35) << 30;
    QTest::newRow("one side shrinks") << 40 << QSize(40, 25) << 25;
}

void TestKnobMath::squareSide()
{
    QFETCH(int, diameter);
    QFETCH(QSize, size);
    QFETCH(int, side);
    QCOMPARE(knob::squareSide(diameter, size), side);
}

void TestKnobMath::indicatorEnds_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QPoint>("inner");
    QTest::addColumn<QPoint>("outer");
    // The ends lie 13 and 5 pixels inside the rim: with radius 20 they are 7 and 15 from the
    // centre, with radius 30 they are 17 and 25.
    QTest::newRow("up") << 90 << 20 << QPoint(20, 13) << QPoint(20, 5);
    // The single-precision cosine is a hair under 0.5, so 3.5 pixels do not round away.
    QTest::newRow("min") << 240 << 20 << QPoint(17, 26) << QPoint(13, 33);
    // Mirrors the row for min: 3 and 7 pixels to the side, 6 and 13 down.
    QTest::newRow("max") << -60 << 20 << QPoint(23, 26) << QPoint(27, 33);
    QTest::newRow("right") << 0 << 20 << QPoint(27, 20) << QPoint(35, 20);
    QTest::newRow("larger knob, up") << 90 << 30 << QPoint(30, 13) << QPoint(30, 5);
}

void TestKnobMath::indicatorEnds()
{
    QFETCH(int, angle);
    QFETCH(int, radius);
    QFETCH(QPoint, inner);
    QFETCH(QPoint, outer);
    const IndicatorEnds ends = knob::indicatorEnds(angle, radius);
    QCOMPARE(ends.inner, inner);
    QCOMPARE(ends.outer, outer);
    const QRect bounds = indicatorBounds(ends);
    QVERIFY(bounds.contains(inner) && bounds.contains(outer));
    // The rectangle reaches past the two points, at least 2 pixels right and down of the outer end
    // and 1 pixel left and up of the inner one.
    QVERIFY(bounds.contains(outer + QPoint(2, 2)) && bounds.contains(inner - QPoint(1, 1)));
}

void TestKnobMath::positionForKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("pageSize");
    // The target is a qint64 and is not yet limited.
    QTest::addColumn<qint64>("target");
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 50 << 10 << qint64(60);
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 50 << 10 << qint64(40);
    QTest::newRow("page size 7") << int(Qt::Key_PageUp) << 50 << 7 << qint64(57);
    QTest::newRow("end") << int(Qt::Key_End) << 50 << 10 << qint64(100);
    QTest::newRow("home") << int(Qt::Key_Home) << 50 << 10 << qint64(0);
    QTest::newRow("left") << int(Qt::Key_Left) << 50 << 10 << qint64(49);
    QTest::newRow("down") << int(Qt::Key_Down) << 50 << 10 << qint64(49);
    QTest::newRow("up") << int(Qt::Key_Up) << 50 << 10 << qint64(51);
    QTest::newRow("right") << int(Qt::Key_Right) << 50 << 10 << qint64(51);
    // The target lies beyond both max and int. The caller limits it afterwards, as limitPosition()
    // does for such values.
    QTest::newRow("page up at int max") << int(Qt::Key_PageUp) << kIntMax << 65535 << qint64(kIntMax) + 65535;
}

void TestKnobMath::positionForKey()
{
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(int, pageSize);
    QFETCH(qint64, target);
    QCOMPARE(knob::positionForKey(key, position, 0, 100, pageSize), std::optional<qint64>(target));
    // An empty result means that the key does not move the knob, which differs from a target equal
    // to the present position.
    QCOMPARE(knob::positionForKey(Qt::Key_Space, position, 0, 100, pageSize), std::nullopt);
    QCOMPARE(knob::positionForKey(Qt::Key_A, position, 0, 100, pageSize), std::nullopt);
}
