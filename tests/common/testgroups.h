#pragma once

// One executable per area with several groups (classes) of related cases.

#include <QObject>

#include <initializer_list>
#include <memory>

using TestGroupFactory = std::unique_ptr<QObject> (*)();

template <typename T> std::unique_ptr<QObject> makeTestGroup()
{
    return std::make_unique<T>();
}

// Runs each group in turn, each made when its turn comes; the environment variable `only`
// names one group (e.g. MEDIA_TEST_CLASS=TestPlayback) to run alone, and the test function
// names on the command line then apply to it. Returns the number of failures.
int runTestGroups(int argc, char** argv, const char* only, std::initializer_list<TestGroupFactory> groups);
