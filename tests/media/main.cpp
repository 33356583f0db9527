#include "tst_framecache.h"
#include "tst_graphbuild.h"
#include "tst_playback.h"
#include "tst_videowindow.h"

#include <QApplication>
#include <QTest>

// One executable for the media layer; each class is a group of related cases.
// MEDIA_TEST_CLASS=TestPlayback runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString only = qEnvironmentVariable("MEDIA_TEST_CLASS");
    int failures = 0;
    const auto run = [&](QObject&& test) {
        if (only.isEmpty() || only == QLatin1String(test.metaObject()->className()))
            failures += QTest::qExec(&test, argc, argv);
    };
    run(TestGraphBuild());
    run(TestPlayback());
    run(TestVideoWindow());
    run(TestFrameCache());
    return failures;
}
