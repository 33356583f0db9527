// The video panel's and the seek bar's mouse signals, on the widgets alone: which presses and
// releases make a click, what a double click cancels, and what the seek bar reports.
#include "widgets/progressbar.h"
#include "widgets/videopanel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Sent as the full-screen picture re-sends its input: straight to the panel.
void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos)
{
    const Qt::MouseButtons down =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    const QPointF global = w->mapToGlobal(QPointF(pos));
    QMouseEvent e(type, QPointF(pos), global, button, down, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

Qt::MouseButton buttonOf(QChar c)
{
    return c == u'L' ? Qt::LeftButton : c == u'R' ? Qt::RightButton : Qt::MiddleButton;
}

// Counts the mouse presses that reach a widget.
struct PressCounter : QObject
{
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        presses += e->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

} // namespace

class TestPanelSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // `events`: one word per event, its kind (p press, r release, d double click), its button
    // (L, R, M) and where (i inside, o past the right edge, e on the right edge, z at 0,0).
    void panelClicks_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("coversScreen");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("pressed"); // the buttons of the pressed() signals
        QTest::addColumn<int>("doubles");
        QTest::newRow("left press and release") << "pLi rLi" << false << 1 << "L" << 0;
        QTest::newRow("top left corner is inside") << "pLi rLz" << false << 1 << "L" << 0;
        QTest::newRow("released past the edge") << "pLi rLo" << false << 0 << "L" << 0;
        QTest::newRow("right edge is outside") << "pLi rLe" << false << 0 << "L" << 0;
        QTest::newRow("full screen: released anywhere") << "pLi rLo" << true << 1 << "L" << 0;
        QTest::newRow("right button") << "pRi rRi" << false << 0 << "R" << 0;
        QTest::newRow("middle button") << "pMi rMi" << false << 0 << "M" << 0;
        QTest::newRow("release without a press") << "rLi" << false << 0 << "" << 0;
        QTest::newRow("another press in between") << "pLi pRi rRi rLi" << false << 0 << "LR" << 0;
        QTest::newRow("one release, one click") << "pLi rLi rLi" << false << 1 << "L" << 0;
        QTest::newRow("double click cancels the second") << "pLi rLi dLi rLi" << false << 1 << "L" << 1;
        QTest::newRow("double click, full screen") << "pLi rLi dLi rLo" << true << 1 << "L" << 1;
        QTest::newRow("press after a double click") << "pLi rLi dLi rLi pLi rLi" << false << 2 << "LL" << 1;
    }
    void panelClicks()
    {
        QFETCH(QString, events);
        QFETCH(bool, coversScreen);
        QFETCH(int, clicks);
        QFETCH(QString, pressed);
        QFETCH(int, doubles);
        QWidget parent;
        auto* panel = new VideoPanel(&parent);
        panel->setGeometry(0, 0, 200, 100);
        panel->setCoversScreen([coversScreen] { return coversScreen; });
        // A panel object is still a label (the picture's owner and the text on it).
        QCOMPARE(qobject_cast<QLabel*>(static_cast<QObject*>(panel)), panel);
        PressCounter parentPresses;
        parent.installEventFilter(&parentPresses);
        QSignalSpy clickSpy(panel, &VideoPanel::clicked);
        QSignalSpy pressSpy(panel, &VideoPanel::pressed);
        QSignalSpy releaseSpy(panel, &VideoPanel::released);
        QSignalSpy doubleSpy(panel, &VideoPanel::doubleClicked);
        int releases = 0;
        for (const QString& word : events.split(u' ')) {
            const QEvent::Type type = word[0] == u'p'   ? QEvent::MouseButtonPress
                                      : word[0] == u'r' ? QEvent::MouseButtonRelease
                                                        : QEvent::MouseButtonDblClick;
            const QPoint at = word[2] == u'i'   ? QPoint(100, 50)
                              : word[2] == u'o' ? QPoint(250, 50)
                              : word[2] == u'e' ? QPoint(200, 50)
                                                : QPoint(0, 0);
            releases += type == QEvent::MouseButtonRelease ? 1 : 0;
            sendMouse(panel, type, buttonOf(word[1]), at);
        }
        QCOMPARE(clickSpy.count(), clicks);
        QString pressedButtons;
        for (const QList<QVariant>& args : std::as_const(pressSpy)) {
            const auto b = args.at(0).value<Qt::MouseButton>();
            pressedButtons += b == Qt::LeftButton ? u'L' : b == Qt::RightButton ? u'R' : u'M';
        }
        QCOMPARE(pressedButtons, pressed);
        QCOMPARE(releaseSpy.count(), releases);
        QCOMPARE(doubleSpy.count(), doubles);
        // The label's own handling still runs: it leaves the presses to the parents.
        QCOMPARE(parentPresses.presses, pressed.size());
    }

    void panelTellsItsSize()
    {
        QWidget parent;
        parent.resize(400, 300);
        auto* panel = new VideoPanel(&parent);
        panel->setGeometry(0, 0, 200, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QSignalSpy resized(panel, &VideoPanel::resized);
        panel->resize(320, 180);
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(resized.at(0).at(0).toSize(), QSize(320, 180));
        panel->move(10, 10); // a move is no resize
        panel->resize(320, 180);
        QTest::qWait(0);
        QCOMPARE(resized.count(), 1);
    }

    void seekBarPresses_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<int>("presses");
        QTest::newRow("left") << int(Qt::LeftButton) << false << 1;
        QTest::newRow("right") << int(Qt::RightButton) << false << 1;
        QTest::newRow("a double click is no press") << int(Qt::LeftButton) << true << 0;
    }
    void seekBarPresses()
    {
        QFETCH(int, button);
        QFETCH(bool, doubleClick);
        QFETCH(int, presses);
        SeekProgressBar bar;
        bar.resize(300, 20);
        QSignalSpy spy(&bar, &SeekProgressBar::pressed);
        sendMouse(&bar, doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress,
                  Qt::MouseButton(button), QPoint(75, 5));
        QCOMPARE(spy.count(), presses);
        if (presses) {
            QCOMPARE(spy.at(0).at(0).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::MouseButton(button)));
            QCOMPARE(spy.at(0).at(1).toInt(), 75);
        }
    }

    void seekBarHover()
    {
        SeekProgressBar bar;
        bar.resize(300, 20);
        bar.setMouseTracking(true); // as the window has it: moves with no button down
        QSignalSpy entered(&bar, &SeekProgressBar::entered);
        QSignalSpy hovered(&bar, &SeekProgressBar::hovered);
        QSignalSpy left(&bar, &SeekProgressBar::left);
        QEnterEvent enter(QPointF(10, 5), QPointF(10, 5), bar.mapToGlobal(QPointF(10, 5)));
        QCoreApplication::sendEvent(&bar, &enter);
        sendMouse(&bar, QEvent::MouseMove, Qt::NoButton, QPoint(120, 7));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&bar, &leave);
        QCOMPARE(entered.count(), 1);
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(hovered.at(0), (QList<QVariant>{120, 7}));
        QCOMPARE(left.count(), 1);
    }
};

QTEST_MAIN(TestPanelSignals)
#include "tst_panelsignals.moc"
