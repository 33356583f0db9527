#include "tst_decodeskip.h"
#include "tst_framecache.h"
#include "tst_graphbuild.h"
#include "tst_playback.h"
#include "tst_videowindow.h"

#include "testgroups.h"

#include <QApplication>

// One executable for the media layer; each class is a group of related cases.
// MEDIA_TEST_CLASS=TestPlayback runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runTestGroups(argc, argv, "MEDIA_TEST_CLASS",
                         {makeTestGroup<TestGraphBuild>, makeTestGroup<TestPlayback>,
                          makeTestGroup<TestVideoWindow>, makeTestGroup<TestFrameCache>,
                          makeTestGroup<TestDecodeSkip>});
}
