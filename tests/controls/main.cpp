#include "tst_knob.h"
#include "tst_knobmath.h"
#include "tst_knobmouse.h"
#include "tst_knobpaint.h"

#include <QApplication>
#include <QTest>

// One executable for the controls; each class is a group of related cases.
// CONTROLS_TEST_CLASS=TestKnobMouse runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString only = qEnvironmentVariable("CONTROLS_TEST_CLASS");
    int failures = 0;
    const auto run = [&](QObject&& test) {
        if (only.isEmpty() || only == QLatin1String(test.metaObject()->className()))
            failures += QTest::qExec(&test, argc, argv);
    };
    run(TestKnobMath());
    run(TestKnob());
    run(TestKnobMouse());
    run(TestKnobPaint());
    return failures;
}
