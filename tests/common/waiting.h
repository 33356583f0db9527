#pragma once

// Waiting in helpers that are not test functions themselves.

#include <QTest>

// QTRY_VERIFY and QTRY_COMPARE for helpers that return a value: the failure is recorded, the
// helper goes on. Ten seconds at the most.
#define QTRY_VERIFY_NO_RETURN(expr)                                                                          \
    do {                                                                                                     \
        if (!QTest::qWaitFor([&] { return bool(expr); }, 10000))                                             \
            QTest::qFail(#expr " did not become true", __FILE__, __LINE__);                                  \
    } while (false)
#define QTRY_COMPARE_NO_RETURN(expr, expected)                                                               \
    do {                                                                                                     \
        if (!QTest::qWaitFor([&] { return (expr) == (expected); }, 10000))                                   \
            QTest::qFail(#expr " did not reach " #expected, __FILE__, __LINE__);                             \
    } while (false)

// Lets `ms` pass while serving events: for runs whose length is what a test varies (how far a
// damaged file plays, the moment of a kill), where nothing is waited for.
void letTimePass(int ms);
