#include "tst_about.h"
#include "tst_notice.h"
#include "tst_themedata.h"
#include "tst_themes.h"

#include "testgroups.h"

#include <QApplication>

// One executable for the settings area; each class is a group of related cases.
// SETTINGS_TEST_CLASS=TestThemes runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kinovue"));
    return runTestGroups(argc, argv, "SETTINGS_TEST_CLASS",
                         {makeTestGroup<TestThemes>, makeTestGroup<TestThemeData>, makeTestGroup<TestAbout>,
                          makeTestGroup<TestNotice>});
}
