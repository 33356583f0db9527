#include "tst_about.h"
#include "tst_notice.h"
#include "tst_themedata.h"
#include "tst_themes.h"

#include <QApplication>
#include <QTest>

// One executable for the settings area; each class is a group of related cases.
// SETTINGS_TEST_CLASS=TestThemes runs one group (test function names then apply to it).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kinovue"));
    const QString only = qEnvironmentVariable("SETTINGS_TEST_CLASS");
    int failures = 0;
    const auto run = [&](QObject&& test) {
        if (only.isEmpty() || only == QLatin1String(test.metaObject()->className()))
            failures += QTest::qExec(&test, argc, argv);
    };
    run(TestThemes());
    run(TestThemeData());
    run(TestAbout());
    run(TestNotice());
    return failures;
}
