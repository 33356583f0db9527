/*
 * Builds each group in turn, passes it to QTest::qExec when the environment variable is empty or
 * equals its class name, and sums the failure counts.
 */
#include "testgroups.h"

#include <QTest>

int runTestGroups(int argc, char** argv, const char* only, std::initializer_list<TestGroupFactory> groups)
{
    const QString name = qEnvironmentVariable(only);
    int failures = 0;
    for (const TestGroupFactory make : groups) {
        const std::unique_ptr<QObject> test = make();
        if (name.isEmpty() || name == QLatin1String(test->metaObject()->className()))
            failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
