#pragma once

// The first include of a unit that links several test programs into one
// executable: each program's QTEST_MAIN, instead of defining main, enters
// the program in the executable's list under its program's name, which the
// unit defines as VESKO_TEST_PROGRAM before including the program.

#include "support/TestGroupRegistry.h"

#include <QtTest/QtTest>

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    namespace {                                                                                              \
    const bool TestObject##_entered = TestGroupRegistry::Add(VESKO_TEST_PROGRAM, [](int argc, char *argv[]) -> int { \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    });                                                                                                      \
    }
