#include "capturetest.h"

#include "testgroups.h"

#include <QApplication>

// One executable for the capture area; each group is a class of related cases.
// CAPTURE_TEST_CLASS=TestGrab runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runTestGroups(
        argc, argv, "CAPTURE_TEST_CLASS",
        {makeCaptureTextTest, makeGrabTest, makeCaptureWindowTest, makePreviewTest, makeStillsTest});
}
