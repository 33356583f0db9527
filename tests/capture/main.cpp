#include "capturetest.h"

#include <QApplication>
#include <QTest>

// One executable for the capture area; each group is a class of related cases.
// CAPTURE_TEST_CLASS=TestGrab runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString only = qEnvironmentVariable("CAPTURE_TEST_CLASS");
    int failures = 0;
    for (auto make : {makeCaptureTextTest, makeGrabTest, makeCaptureWindowTest, makePreviewTest}) {
        const std::unique_ptr<QObject> test = make();
        if (only.isEmpty() || only == QLatin1String(test->metaObject()->className()))
            failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
