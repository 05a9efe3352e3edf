// The box store tests' main: the test executable also runs the helper jobs of test_support.h
// when it is started as one (on Windows, where a helper is a process of its own).

#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char** argv) {
    const int helperStatus = boxtest::helperMain(argc, argv);
    if (helperStatus >= 0) return helperStatus;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
