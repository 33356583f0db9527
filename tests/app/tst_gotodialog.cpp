// The go-to dialog: filled with the current time, refusing what does not read, giving the time.
#include "app/gotodialog.h"
#include "player/gototarget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Each test builds its own dialog from a frame rate, a length in seconds and a current time, works
// it through key events and button clicks, then reads result() and target().
class TestGoToDialog : public QObject
{
    Q_OBJECT
private:
    // Borrowed pointers: the dialog owns the widgets, so they must not outlive it.
    struct Parts
    {
        QLineEdit* edit;
        QLabel* message;
        QPushButton* ok;
        QPushButton* cancel;
    };
    // Looks the widgets up by object name; a name that doesn't match gives a null pointer, which
    // filledWithTheCurrentTime() checks for.
    static Parts parts(GoToDialog& dialog)
    {
        return {dialog.findChild<QLineEdit*>(QStringLiteral("Edit_Target")),
                dialog.findChild<QLabel*>(QStringLiteral("Label_Message")),
                dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")),
                dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"))};
    }
    // Goes through key events, as a user's typing does, instead of setText(). Backspace clears the
    // old text first, so an empty `text` still leaves the field empty.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void filledWithTheCurrentTime()
    {
        // A time just after a frame's start: shown to the millisecond, which lies in the frame
        // before; OK as it stands goes to the time itself.
        const double current = 7.0 / 30.0 + 1e-7;
        GoToDialog dialog(30.0, 100.0, current);
        // show() instead of exec(): no nested loop runs, so the test itself can send the input and
        // look at the dialog between steps.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.objectName(), QStringLiteral("Form_GoTo"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("指定位置へ移動"));
        QVERIFY(dialog.isModal());
        const Parts p = parts(dialog);
        QVERIFY(p.edit && p.message && p.ok && p.cancel);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("Label_Hint")));
        QCOMPARE(p.cancel->text(), QStringLiteral("キャンセル"));
        QCOMPARE(p.edit->text(), QStringLiteral("0:00:00.233"));
        QCOMPARE(p.edit->selectedText(), p.edit->text()); // typing replaces it
        QCOMPARE(p.message->text(), QString());
        QCOMPARE(dialog.target(), std::nullopt);
        p.ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The displayed 0.233 s would be 0.233 * 30 = 6.99, still in frame 6, while `current` is
        // in frame 7. Parsing the untouched text would therefore fail here.
        QCOMPARE(dialog.target(), std::optional(current));
    }

    void typedTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("time") << "1:05.5" << 65.5;
        // A frame number aims at the middle of its frame: frame 10 runs from 10/30 to 11/30 s, so
        // the target is 10.5/30 = 0.35 s.
        QTest::newRow("frame") << "#10" << 10.5 / 30;
        QTest::newRow("the shown time retyped") << "0:00:01.000" << 1.0;
    }
    void typedTargets()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        GoToDialog dialog(30.0, 100.0, 1.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const Parts p = parts(dialog);
        type(p.edit, text);
        QTest::keyClick(p.edit, Qt::Key_Return); // Enter is OK
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Optionals are compared with ==, without the tolerance QCOMPARE has for plain doubles, so
        // the expected value must match to the last bit.
        QCOMPARE(dialog.target(), std::optional(expected));
    }

    void badInputIsRefusedInTheDialog_data()
    {
        // The rate varies by row because a frame target can only be refused for want of a rate
        // when that rate is 0.
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<GoToError>("error");
        QTest::newRow("empty") << 30.0 << "" << GoToError::Empty;
        QTest::newRow("not a time") << 30.0 << "abc" << GoToError::Malformed;
        QTest::newRow("75 seconds") << 30.0 << "1:75" << GoToError::FieldOutOfRange;
        // 2:00 is 120 s, beyond the 100 s the dialog is given.
        QTest::newRow("past the end") << 30.0 << "2:00" << GoToError::PastEnd;
        QTest::newRow("frame without a frame rate") << 0.0 << "#3" << GoToError::NoFrameRate;
    }
    void badInputIsRefusedInTheDialog()
    {
        QFETCH(double, frameRate);
        QFETCH(QString, text);
        QFETCH(GoToError, error);
        GoToDialog dialog(frameRate, 100.0, 1.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const Parts p = parts(dialog);
        type(p.edit, text);
        p.ok->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(p.message->text(), goToErrorText(error));
        QCOMPARE(p.edit->text(), text); // kept for mending
        QCOMPARE(dialog.target(), std::nullopt);
        // The Enter key must be refused just as the button was.
        QTest::keyClick(p.edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // Mended, the message goes with the first change, and OK takes it.
        type(p.edit, "1:30");
        // Checked before OK is pressed, so it is the edit that clears the message and not the
        // acceptance. 1:30 is 90 s, inside the 100 s, and needs no frame rate, so it mends every
        // row.
        QCOMPARE(p.message->text(), QString());
        p.ok->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.target(), std::optional(90.0));
    }

    void cancelGivesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelGivesNothing()
    {
        QFETCH(bool, escape);
        GoToDialog dialog(30.0, 100.0, 1.0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const Parts p = parts(dialog);
        // A valid target, so that an empty result can only come from cancelling and not from text
        // that would have been refused anyway.
        type(p.edit, "0:30");
        if (escape)
            QTest::keyClick(p.edit, Qt::Key_Escape);
        else
            p.cancel->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.target(), std::nullopt);
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output has to be included here, after the
// class is defined.
QTEST_MAIN(TestGoToDialog)
#include "tst_gotodialog.moc"
