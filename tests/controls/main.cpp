#include "tst_knob.h"
#include "tst_knobmath.h"
#include "tst_knobmouse.h"
#include "tst_knobpaint.h"

#include "testgroups.h"

#include <QApplication>

// One executable for the controls; each class is a group of related cases.
// CONTROLS_TEST_CLASS=TestKnobMouse runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runTestGroups(argc, argv, "CONTROLS_TEST_CLASS",
                         {makeTestGroup<TestKnobMath>, makeTestGroup<TestKnob>, makeTestGroup<TestKnobMouse>,
                          makeTestGroup<TestKnobPaint>});
}
