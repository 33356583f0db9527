/*
 * Sends synthetic mouse events to a knob whose centre is at (20, 20) and compares the position,
 * the signals and the text of an attached label. Each test builds its own KnobFixture and shows
 * the window before the first event, so no knob state passes between tests. Where a test checks
 * that a press takes or leaves the focus, the other widget gets it first, since the check would
 * prove nothing otherwise. Several spies are created only after a press or a focus change, so that
 * their counts cover just the steps that follow.
 */
#include "tst_knobmouse.h"

#include "knobfixture.h"

namespace {

// Angles run anticlockwise from the right, while y grows downwards. The range covers 300 degrees,
// from 240 at the minimum to -60 at the maximum, so a position is min + (240 - angle) / 300 * (max
// - min). On a 0 to 100 dial kTop gives 150 / 300 * 100 = 50. The last two points lie in the
// 60-degree gap at the bottom.
const QPoint kTop(20, 5);        // 90 degrees
const QPoint kRight(35, 20);     // 0 degrees
const QPoint kLeft(5, 20);       // 180 degrees
const QPoint kDeadLeft(15, 35);  // 252 degrees
const QPoint kDeadRight(25, 35); // -72 degrees

} // namespace

void TestKnobMouse::pressTurnsToThePressedAngle_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("releaseWrites");
    QTest::newRow("volume dial, right") << 0 << 100 << kRight << 80 << 0;
    QTest::newRow("volume dial, top") << 0 << 100 << kTop << 50 << 0;
    // 1 + 0.8 * 49 = 40.2 rounds to 40; in the next row 1 + 0.5 * 49 = 25.5 rounds to 26.
    QTest::newRow("rate dial, right") << 1 << 50 << kRight << 40 << 0;
    QTest::newRow("rate dial, top") << 1 << 50 << kTop << 26 << 0;
    // A press straight into the dead zone turns the knob to the nearer end; the release writes
    // the pressed value, beyond the range, once more.
    QTest::newRow("dead zone left") << 0 << 100 << kDeadLeft << 0 << 1;
    QTest::newRow("dead zone right") << 0 << 100 << kDeadRight << 100 << 1;
}

void TestKnobMouse::pressTurnsToThePressedAngle()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QPoint, at);
    QFETCH(int, position);
    QFETCH(int, releaseWrites);
    // Starting at the minimum makes the left dead-zone row write 0 over 0, and changed must be
    // emitted even then.
    KnobFixture f(min, max, min);
    QVERIFY(f.show());
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QStringList order;
    QObject::connect(f.knob, &Knob::changed, f.knob,
                     [&] { order << QString("changed %1").arg(f.knob->Position()); });
    QObject::connect(f.knob, &Knob::mousePressed, f.knob,
                     [&](Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos) {
                         QCOMPARE(button, Qt::LeftButton);
                         QCOMPARE(buttons, Qt::MouseButtons(Qt::LeftButton));
                         QCOMPARE(pos, at);
                         order << QString("pressed %1").arg(f.knob->Position());
                     });
    QTest::mousePress(f.knob, Qt::LeftButton, {}, at);
    // The knob's own handling comes first; the owner sees the new position.
    QCOMPARE(order, QStringList({QString("changed %1").arg(position), QString("pressed %1").arg(position)}));
    QVERIFY(f.knob->hasFocus());
    QTest::mouseRelease(f.knob, Qt::LeftButton, {}, at);
    QCOMPARE(f.knob->Position(), position);
    // The release writes only if the tracked value differs from the position: 80 against 80 is
    // silent, 104 against the limited 100 emits changed again.
    QCOMPARE(order.size(), 2 + releaseWrites);
}

// Middle and right clicks are passed on as signals but must neither turn the knob nor take the
// focus. The points stand for 80 and 20, so a turn by either click would show against the starting
// 50.
void TestKnobMouse::otherButtonsOnlyReport()
{
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QSignalSpy changed(f.knob, &Knob::changed);
    QSignalSpy pressed(f.knob, &Knob::mousePressed);
    QSignalSpy released(f.knob, &Knob::mouseReleased);
    QTest::mouseClick(f.knob, Qt::MiddleButton, {}, kRight);
    QTest::mouseClick(f.knob, Qt::RightButton, {}, kLeft);
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(pressed.at(0).at(0).value<Qt::MouseButton>(), Qt::MiddleButton);
    QCOMPARE(pressed.at(0).at(1).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::MiddleButton));
    QCOMPARE(pressed.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(released.count(), 2);
    QCOMPARE(changed.count(), 0);
    QVERIFY(f.other->hasFocus());
    // Nor do they start tracking: a hover afterwards leaves the label alone.
    f.knob->setPositionLabel(f.label);
    QTest::mouseMove(f.knob, kTop);
    QCOMPARE(f.label->text(), QStringLiteral("50 "));
}

void TestKnobMouse::dragStopsInTheDeadZone_data()
{
    QTest::addColumn<QPoint>("deadPoint");
    QTest::addColumn<int>("limited");
    QTest::addColumn<QString>("labelText");
    // The label gets the value before limiting: -72 degrees is 312 / 300 * 100 = 104, and 252
    // degrees is -12 / 300 * 100 = -4.
    QTest::newRow("past max") << kDeadRight << 100 << QStringLiteral("104 ");
    QTest::newRow("past min") << kDeadLeft << 0 << QStringLiteral("-4 ");
}

void TestKnobMouse::dragStopsInTheDeadZone()
{
    QFETCH(QPoint, deadPoint);
    QFETCH(int, limited);
    QFETCH(QString, labelText);
    KnobFixture f(0, 100, 0);
    f.knob->setPositionLabel(f.label);
    QVERIFY(f.show());
    QSignalSpy changed(f.knob, &Knob::changed);
    QSignalSpy moved(f.knob, &Knob::mouseMoved);
    QTest::mousePress(f.knob, Qt::LeftButton, {}, kTop);
    QCOMPARE(f.knob->Position(), 50);
    QTest::mouseMove(f.knob, QPoint(30, 10)); // 45 degrees
    QCOMPARE(f.knob->Position(), 65);
    QCOMPARE(f.label->text(), QStringLiteral("65 "));
    QVERIFY(moved.count() >= 1);
    QCOMPARE(moved.last().at(0).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::LeftButton));
    // Into the dead zone: the position is limited, the label shows the value under the pointer,
    // and tracking ends with this event.
    QTest::mouseMove(f.knob, deadPoint);
    QCOMPARE(f.knob->Position(), limited);
    QCOMPARE(f.label->text(), labelText);
    // kLeft stands for 20, so if the knob still tracked, the next move would alter the position,
    // the label and this count. Coming back into the range does not resume the drag.
    const int changesBefore = changed.count();
    QTest::mouseMove(f.knob, kLeft);
    QCOMPARE(f.knob->Position(), limited);
    QCOMPARE(f.label->text(), labelText);
    QCOMPARE(changed.count(), changesBefore);
    // The release writes the last tracked value once more, limited again.
    QTest::mouseRelease(f.knob, Qt::LeftButton, {}, kLeft);
    QCOMPARE(f.knob->Position(), limited);
    QCOMPARE(changed.count(), changesBefore + 1);
    // That write refreshes the label too: 104 becomes 100, and -4 becomes 0.
    QCOMPARE(f.label->text(), QString("%1 ").arg(limited));
}

void TestKnobMouse::hoverAfterReleaseMovesOnlyTheLabel()
{
    KnobFixture f(0, 100, 0);
    f.knob->setPositionLabel(f.label);
    QVERIFY(f.show());
    QTest::mouseMove(f.knob, kTop);
    // The click sets 50 and leaves tracking on after the release; the hover below depends on that.
    QTest::mouseClick(f.knob, Qt::LeftButton, {}, kTop);
    QCOMPARE(f.knob->Position(), 50);
    QSignalSpy changed(f.knob, &Knob::changed);
    QTest::mouseMove(f.knob, kRight);
    QCOMPARE(f.label->text(), QStringLiteral("80 "));
    QCOMPARE(f.knob->Position(), 50);
    QCOMPARE(changed.count(), 0);
    // Leaving the knob ends tracking and puts the label back.
    QTest::mouseMove(&f.window, QPoint(150, 110));
    QTRY_COMPARE(f.label->text(), QStringLiteral("50 "));
    // The label would read 20 here if tracking had survived the pointer leaving.
    QTest::mouseMove(f.knob, kLeft);
    QCOMPARE(f.label->text(), QStringLiteral("50 "));
}

// (1, 1) is about 27 pixels from the centre, beyond the radius of 20, so the press misses the
// face. It is still reported and starts tracking, which the label shows, but it starts no drag:
// neither the move nor the release at 80 may write a position.
void TestKnobMouse::pressInACornerOnlyTracks()
{
    KnobFixture f(0, 100, 50);
    f.knob->setPositionLabel(f.label);
    QVERIFY(f.show());
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QSignalSpy changed(f.knob, &Knob::changed);
    QSignalSpy pressed(f.knob, &Knob::mousePressed);
    QTest::mouseMove(f.knob, QPoint(1, 1));
    QTest::mousePress(f.knob, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(pressed.count(), 1);
    QVERIFY(f.other->hasFocus());
    QCOMPARE(changed.count(), 0);
    QTest::mouseMove(f.knob, kRight);
    QCOMPARE(f.label->text(), QStringLiteral("80 "));
    QTest::mouseRelease(f.knob, Qt::LeftButton, {}, kRight);
    QCOMPARE(f.knob->Position(), 50);
    QCOMPARE(changed.count(), 0);
}

void TestKnobMouse::springLoaded_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("byFocusLoss");
    // The resting position is 0 where the range includes it, otherwise the minimum.
    QTest::addColumn<int>("rest");
    QTest::newRow("release, -50..50") << -50 << 50 << false << 0;
    QTest::newRow("release, 10..100") << 10 << 100 << false << 10;
    QTest::newRow("focus loss, -50..50") << -50 << 50 << true << 0;
    QTest::newRow("focus loss, 10..100") << 10 << 100 << true << 10;
}

void TestKnobMouse::springLoaded()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, byFocusLoss);
    QFETCH(int, rest);
    // Starting at the maximum means that switching spring-loading on must itself move the knob to
    // rest.
    KnobFixture f(min, max, max);
    f.knob->setSpringLoaded(true);
    QCOMPARE(f.knob->Position(), rest);
    QVERIFY(f.show());
    QTest::mousePress(f.knob, Qt::LeftButton, {}, kRight);
    QVERIFY(f.knob->hasFocus());
    // kRight gives 30 on -50..50 and 82 on 10..100, so there is a distance to spring back from.
    QVERIFY(f.knob->Position() != rest);
    QSignalSpy changed(f.knob, &Knob::changed);
    if (byFocusLoss) {
        f.other->setFocus();
        QTRY_COMPARE(f.knob->Position(), rest);
        QCOMPARE(changed.count(), 1);
        // The button is still held after the focus loss; letting it go must not bring the pressed
        // value back.
        QTest::mouseRelease(f.knob, Qt::LeftButton, {}, kRight);
    } else {
        QTest::mouseMove(f.knob, kTop);
        QTest::mouseRelease(f.knob, Qt::LeftButton, {}, kTop);
        QCOMPARE(f.knob->Position(), rest);
        // On -50..50 the top is already the resting 0, so the spring must emit changed even when
        // it writes the same value.
        QCOMPARE(changed.count(), 2); // the move and the spring
    }
    QCOMPARE(f.knob->Position(), rest);
    // A knob that is not spring-loaded keeps its position on focus loss.
    f.knob->setSpringLoaded(false);
    f.knob->setFocus();
    QTRY_VERIFY(f.knob->hasFocus());
    QTest::keyClick(f.knob, Qt::Key_End);
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QCOMPARE(f.knob->Position(), max);
}

void TestKnobMouse::focusLossEndsTheDrag()
{
    KnobFixture f(0, 100, 0);
    f.knob->setPositionLabel(f.label);
    QVERIFY(f.show());
    QTest::mousePress(f.knob, Qt::LeftButton, {}, kTop);
    QCOMPARE(f.knob->Position(), 50);
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
    QSignalSpy changed(f.knob, &Knob::changed);
    // Still tracking, so the label follows, but the drag is over.
    QTest::mouseMove(f.knob, kRight);
    QCOMPARE(f.label->text(), QStringLiteral("80 "));
    // The last tracked value is 80 and the position 50, a difference that a live drag would write
    // on release.
    QTest::mouseRelease(f.knob, Qt::LeftButton, {}, kRight);
    QCOMPARE(f.knob->Position(), 50);
    QCOMPARE(changed.count(), 0);
}
