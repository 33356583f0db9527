/*
 * Drives a knob through its setters and through synthetic key, mouse and wheel events, and checks
 * position, angle, label text and signals. All cases but the one for the defaults start from a
 * KnobFixture, which writes range and position before a spy or lambda is attached, so the set-up
 * writes stay out of the counts. Cases that depend on focus, visibility or painting show the
 * window first. Where Min and Max differ, the expected angles run from 240 degrees at Min to -60
 * at Max, so 0..100 turns 3 degrees per unit.
 */
#include "tst_knob.h"

#include "knobfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <limits>

namespace {

// Names the setter call a row of everyWriteNotifies() makes, so that one test body serves all
// rows.
enum class Write
{
    SamePosition,
    OtherPosition,
    OutOfRange,
    Min,
    SameMin,
    Max,
    SpringOn,
    SpringOnAgain
};

// Counts events of one type that reach a widget (after its children ignored them).
class EventCounter : public QObject
{
public:
    // The filter sees an event before the widget handles it. Destroying the counter removes the
    // filter, so it may live on the stack beside the fixture.
    EventCounter(QWidget* w, QEvent::Type type) : m_type(type) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            ++count;
        // Returning false passes the event on, so counting does not change what the widget does
        // with it.
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace

// Needed for Write as a column type of the test data. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Write)

void TestKnob::newKnobDefaults()
{
    Knob knob;
    QCOMPARE(knob.size(), QSize(40, 40));
    QCOMPARE(knob.Min(), 0);
    QCOMPARE(knob.Max(), 127);
    QCOMPARE(knob.Position(), 0);
    QCOMPARE(knob.pageSize(), 10);
    QCOMPARE(knob.lineColor(), Knob::DefaultLineColor);
    QVERIFY(knob.ableKey());
    QVERIFY(!knob.springLoaded());
    QVERIFY(knob.tabStop());
    QCOMPARE(knob.angle(), 240);
    QCOMPARE(knob.positionLabel(), nullptr);
    // The design names are properties too.
    QCOMPARE(knob.property("Max").toInt(), 127);
    // setProperty() returns true only for a property declared in the class. For an unknown name it
    // would add a dynamic property and return false.
    QVERIFY(knob.setProperty("Position", 64));
    QCOMPARE(knob.Position(), 64);
}

void TestKnob::everyWriteNotifies_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("angle");
    QTest::newRow("same position") << Write::SamePosition << 50 << 90;
    QTest::newRow("other position") << Write::OtherPosition << 60 << 60;
    // 1000 is limited to Max: 240 - 100 * 3 = -60.
    QTest::newRow("out of range") << Write::OutOfRange << 100 << -60;
    // Raising Min to 70 pulls the position from 50 up to the new Min, and the angle is that of the
    // start of the scale. The row for Max is the mirror case: 50 drops to 40, the new end.
    QTest::newRow("min above position") << Write::Min << 70 << 240;
    QTest::newRow("same min") << Write::SameMin << 50 << 90;
    QTest::newRow("max below position") << Write::Max << 40 << -60;
    // Turning spring loading on takes the knob from 50 back to 0, here also its Min.
    QTest::newRow("spring-loaded on") << Write::SpringOn << 0 << 240;
    QTest::newRow("spring-loaded on again") << Write::SpringOnAgain << 0 << 240;
}

void TestKnob::everyWriteNotifies()
{
    QFETCH(Write, write);
    QFETCH(int, position);
    QFETCH(int, angle);
    KnobFixture f(0, 100, 50);
    // Done before the spy exists, so the one signal counted below comes from the second, redundant
    // call.
    if (write == Write::SpringOnAgain)
        f.knob->setSpringLoaded(true);
    QSignalSpy spy(f.knob, &Knob::changed);
    switch (write) {
    case Write::SamePosition:
        f.knob->setPosition(50);
        break;
    case Write::OtherPosition:
        f.knob->setPosition(60);
        break;
    case Write::OutOfRange:
        f.knob->setPosition(1000);
        break;
    case Write::Min:
        f.knob->setMin(70);
        break;
    case Write::SameMin:
        f.knob->setMin(0);
        break;
    case Write::Max:
        f.knob->setMax(40);
        break;
    case Write::SpringOn:
    case Write::SpringOnAgain:
        f.knob->setSpringLoaded(true);
        break;
    }
    // Exactly one signal per write, also when nothing changed, and also when a new Min or Max
    // moves the position along with the range.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.knob->Position(), position);
    QCOMPARE(f.knob->angle(), angle);
}

void TestKnob::changedSeesTheNewState()
{
    KnobFixture f(1, 50, 10);
    f.knob->setPositionLabel(f.label);
    int seenPosition = 0;
    int seenAngle = 0;
    QString seenLabel;
    // The slot runs inside setPosition(), so the values it stores show whether position, angle and
    // label were updated before the signal went out.
    QObject::connect(f.knob, &Knob::changed, f.knob, [&] {
        seenPosition = f.knob->Position();
        seenAngle = f.knob->angle();
        seenLabel = f.label->text();
    });
    f.knob->setPosition(25);
    QCOMPARE(seenPosition, 25);
    // The range 1..50 has 300 / 49 = 6.122 degrees per unit: 24 units are 146.9, rounded to 147,
    // and 240 - 147 = 93.
    QCOMPARE(seenAngle, 93);
    // The text is the position, a blank and the caption. No caption is set here, so the blank ends
    // it.
    QCOMPARE(seenLabel, QStringLiteral("25 "));
}

void TestKnob::reversedRange_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("angle");
    // With Min 10 and Max 0 a value outside the range lands on the opposite end, not the nearest:
    // 15 lies beyond Min and becomes 0, -5 lies beyond Max and becomes 10.
    QTest::newRow("beyond min goes to max") << 15 << 0 << -60;
    QTest::newRow("beyond max goes to min") << -5 << 10 << 240;
    QTest::newRow("inside") << 5 << 5 << 90;
}

void TestKnob::reversedRange()
{
    QFETCH(int, written);
    QFETCH(int, position);
    QFETCH(int, angle);
    KnobFixture f(10, 0, 10);
    // The knob keeps the ends as written and does not swap them into ascending order.
    QCOMPARE(f.knob->Min(), 10);
    QCOMPARE(f.knob->Max(), 0);
    f.knob->setPosition(written);
    QCOMPARE(f.knob->Position(), position);
    QCOMPARE(f.knob->angle(), angle);
}

void TestKnob::minEqualToMax()
{
    KnobFixture f(7, 7, 7);
    QVERIFY(f.show());
    QSignalSpy spy(f.knob, &Knob::changed);
    // A range without length leaves no units to divide the 300 degrees by. Whatever is written,
    // the position stays at 7 and the angle at the Min end.
    for (int written : {-100, 7, 100}) {
        f.knob->setPosition(written);
        QCOMPARE(f.knob->Position(), 7);
        QCOMPARE(f.knob->angle(), 240);
    }
    QTest::keyClick(f.knob, Qt::Key_End);
    // The point lies right of the centre of the 40 pixel knob, at 0 degrees, well away from the
    // 240 expected below. The press still counts as a write.
    QTest::mouseClick(f.knob, Qt::LeftButton, {}, QPoint(35, 20));
    QCOMPARE(f.knob->Position(), 7);
    QCOMPARE(f.knob->angle(), 240);
    QCOMPARE(spy.count(), 5); // three writes, the key and the press
}

void TestKnob::keys_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("angle");
    QTest::newRow("home") << 0 << 100 << 50 << int(Qt::Key_Home) << 0 << 240;
    QTest::newRow("end") << 0 << 100 << 50 << int(Qt::Key_End) << 100 << -60;
    QTest::newRow("page up") << 0 << 100 << 50 << int(Qt::Key_PageUp) << 60 << 60;
    // 95 + 10 = 105 is limited to 100; a page step near the end goes to the end and is not
    // dropped.
    QTest::newRow("page up at 95") << 0 << 100 << 95 << int(Qt::Key_PageUp) << 100 << -60;
    QTest::newRow("page down at 5") << 0 << 100 << 5 << int(Qt::Key_PageDown) << 0 << 240;
    QTest::newRow("right at 100") << 0 << 100 << 100 << int(Qt::Key_Right) << 100 << -60;
    // One unit is 3 degrees, so 51 gives 240 - 153 = 87.
    QTest::newRow("up") << 0 << 100 << 50 << int(Qt::Key_Up) << 51 << 87;
    QTest::newRow("left at 0") << 0 << 100 << 0 << int(Qt::Key_Left) << 0 << 240;
    QTest::newRow("down") << 0 << 100 << 50 << int(Qt::Key_Down) << 49 << 93;
    // The step leads to 0, below Min, and is limited to 1 again.
    QTest::newRow("rate dial, down at 1") << 1 << 50 << 1 << int(Qt::Key_Down) << 1 << 240;
    // Reversed: End still goes to Max, and a step past Max jumps to Min.
    QTest::newRow("reversed, end") << 10 << 0 << 10 << int(Qt::Key_End) << 0 << -60;
    QTest::newRow("reversed, left at max") << 10 << 0 << 0 << int(Qt::Key_Left) << 10 << 240;
    // The step must be computed in a type wider than int: the largest int plus the page size of 10
    // would overflow before it could be limited.
    QTest::newRow("page up at int max")
        << 0 << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << int(Qt::Key_PageUp)
        << std::numeric_limits<int>::max() << -60;
}

void TestKnob::keys()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(int, angle);
    KnobFixture f(min, max, start);
    QVERIFY(f.show());
    // The focus arrives only in an active window, hence show() before and the wait after.
    f.knob->setFocus();
    QTRY_VERIFY(f.knob->hasFocus());
    QStringList order;
    QObject::connect(f.knob, &Knob::keyPressed, f.knob, [&](int k) { order << QString("key %1").arg(k); });
    QObject::connect(f.knob, &Knob::changed, f.knob,
                     [&] { order << QString("changed %1").arg(f.knob->Position()); });
    QTest::keyClick(f.knob, Qt::Key(key));
    // keyPressed comes before changed, so an owner hears of the key before its effect. The exact
    // list also proves that one key makes one write, even at an end where the position stays.
    QCOMPARE(order, QStringList({QString("key %1").arg(key), QString("changed %1").arg(position)}));
    QCOMPARE(f.knob->Position(), position);
    QCOMPARE(f.knob->angle(), angle);
}

void TestKnob::keysOffStillReported()
{
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    // Switching the keys off stops the movement but not the report: keyPressed still comes for
    // each of the four keys, changed for none.
    f.knob->setAbleKey(false);
    f.knob->setFocus();
    QTRY_VERIFY(f.knob->hasFocus());
    QSignalSpy changed(f.knob, &Knob::changed);
    QSignalSpy keys(f.knob, &Knob::keyPressed);
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Right})
        QTest::keyClick(f.knob, key);
    QCOMPARE(keys.count(), 4);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.knob->Position(), 50);
}

void TestKnob::keyRepeat()
{
    KnobFixture f(0, 100, 96);
    QVERIFY(f.show());
    f.knob->setFocus();
    QTRY_VERIFY(f.knob->hasFocus());
    QSignalSpy changed(f.knob, &Knob::changed);
    // A held key: one press, then auto-repeated presses. Each one is a step and a write, also
    // those that run against the end.
    for (int i = 0; i < 6; ++i) {
        // The event is built by hand to set its last argument, the auto-repeat flag, which is off
        // for the first press and on for the rest.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(f.knob, &press);
    }
    // From 96 the six steps give 97, 98, 99, 100, 100 and 100: six signals, though the position
    // moved four times.
    QCOMPARE(changed.count(), 6);
    QCOMPARE(f.knob->Position(), 100);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(f.knob, &press);
    }
    QCOMPARE(changed.count(), 9);
    // Three pages of 10 down from 100. The signal count runs on from the six before.
    QCOMPARE(f.knob->Position(), 70);
}

void TestKnob::unhandledKeysGoToTheParent()
{
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    f.knob->setFocus();
    QTRY_VERIFY(f.knob->hasFocus());
    // The filter sits on the window, the knob's parent, where a key press arrives only if the knob
    // has ignored it.
    EventCounter atParent(&f.window, QEvent::KeyPress);
    QTest::keyClick(f.knob, Qt::Key_Right);
    QCOMPARE(atParent.count, 0);
    QTest::keyClick(f.knob, Qt::Key_A);
    QCOMPARE(atParent.count, 1);
    // With its keys off the knob ignores even an arrow, so the second count at the parent comes
    // from the same key that it took before.
    f.knob->setAbleKey(false);
    QTest::keyClick(f.knob, Qt::Key_Right);
    QCOMPARE(atParent.count, 2);
    QCOMPARE(f.knob->Position(), 51);
}

void TestKnob::wheelIsReportedAndPassedOn_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<int>("delta");
    QTest::newRow("notch forward") << QPoint(0, 120) << 120;
    QTest::newRow("notch backward") << QPoint(0, -120) << -120;
    QTest::newRow("high resolution") << QPoint(0, 30) << 30;
    QTest::newRow("zero") << QPoint(0, 0) << 0;
    // The reported delta is the vertical part alone, so a purely horizontal turn still sends the
    // signal, with 0.
    QTest::newRow("horizontal only") << QPoint(120, 0) << 0;
    QTest::newRow("largest") << QPoint(0, std::numeric_limits<int>::max()) << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << QPoint(0, std::numeric_limits<int>::min())
                              << std::numeric_limits<int>::min();
}

void TestKnob::wheelIsReportedAndPassedOn()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(int, delta);
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    QSignalSpy turned(f.knob, &Knob::wheelTurned);
    QSignalSpy changed(f.knob, &Knob::changed);
    EventCounter atParent(&f.window, QEvent::Wheel);
    const QPointF local(20, 20);
    QWheelEvent wheel(local, f.knob->mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the window system: only such wheel events travel on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // notify() is called directly because sendEvent() would clear the spontaneous mark just set.
    QApplication::instance()->notify(f.knob, &wheel);
    QCOMPARE(turned.count(), 1);
    QCOMPARE(turned.at(0).at(0).toInt(), delta);
    // The knob leaves the turning to its owner and lets the event go on.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.knob->Position(), 50);
    QCOMPARE(atParent.count, 1);
}

void TestKnob::positionLabel()
{
    KnobFixture f(0, 100, 50);
    f.knob->setCaption(QStringLiteral("音量"));
    // A caption alone writes nothing into the label; attaching the label fills it at once, without
    // waiting for the next write.
    QCOMPARE(f.label->text(), QString());
    f.knob->setPositionLabel(f.label);
    QCOMPARE(f.label->text(), QStringLiteral("50 音量"));
    f.knob->setPosition(120);
    // The label shows the limited position, 100, and not the 120 that was written.
    QCOMPARE(f.label->text(), QStringLiteral("100 音量"));
    f.knob->setCaption(QStringLiteral("%"));
    QCOMPARE(f.label->text(), QStringLiteral("100 %"));
    // A label that goes away is forgotten; writes go on without it.
    delete f.label;
    // The window no longer owns the deleted label. Clearing the pointer keeps the fixture from
    // holding a dangling one.
    f.label = nullptr;
    QCOMPARE(f.knob->positionLabel(), nullptr);
    QSignalSpy changed(f.knob, &Knob::changed);
    f.knob->setPosition(10);
    QCOMPARE(changed.count(), 1);
}

void TestKnob::labelFollowsVisibleAndEnabled()
{
    KnobFixture f(0, 100, 50);
    f.knob->setPositionLabel(f.label);
    // isVisible() is true only when the parents are shown too, so the window has to be up before
    // the label can be checked.
    QVERIFY(f.show());
    QVERIFY(f.label->isVisible());
    f.knob->setEnabled(false);
    QVERIFY(!f.label->isEnabled());
    f.knob->setEnabled(true);
    QVERIFY(f.label->isEnabled());
    f.knob->setVisible(false);
    QVERIFY(!f.label->isVisible());
    f.knob->setVisible(true);
    QVERIFY(f.label->isVisible());
}

void TestKnob::lineColorRefusesTheFace()
{
    KnobFixture f;
    QVERIFY(f.show());
    EventCounter paints(f.knob, QEvent::Paint);
    const QColor face = f.knob->palette().color(QPalette::Button);
    // A line in the colour of the face could not be seen on it; the knob ignores the write and
    // keeps its old colour.
    f.knob->setLineColor(face);
    // Serves any repaint the refused write might have queued, so the zero count means something.
    QCoreApplication::processEvents();
    QCOMPARE(f.knob->lineColor(), Knob::DefaultLineColor);
    QCOMPARE(paints.count, 0);
    f.knob->setLineColor(QColor(0, 0, 0x80));
    QCOMPARE(f.knob->lineColor(), QColor(0, 0, 0x80));
    // A repaint is queued, not done inside the setter, so it has to be waited for.
    QTRY_VERIFY(paints.count > 0);
}

void TestKnob::staysSquare_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<int>("side");
    QTest::newRow("wider") << QSize(40, 40) << QSize(60, 40) << 60;
    QTest::newRow("narrower") << QSize(60, 60) << QSize(50, 60) << 50;
    // 70 is more than the old side of 50, so it decides although the height fell to 30. When
    // neither side grew, the smaller one decides.
    QTest::newRow("growth wins over shrinking") << QSize(50, 50) << QSize(70, 30) << 70;
    QTest::newRow("taller") << QSize(40, 40) << QSize(40, 45) << 45;
    QTest::newRow("smaller") << QSize(40, 40) << QSize(30, 36) << 30;
}

void TestKnob::staysSquare()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(int, side);
    KnobFixture f(0, 100, 50);
    QVERIFY(f.show());
    f.knob->resize(from);
    // A square size has to be taken as it is; it is also the old side that the next resize is
    // measured against.
    QCOMPARE(f.knob->size(), from);
    f.knob->resize(to);
    QCOMPARE(f.knob->size(), QSize(side, side));
    QCOMPARE(f.knob->pos(), QPoint(20, 20));
}
