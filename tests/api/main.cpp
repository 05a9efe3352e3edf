// Test entry: a QCoreApplication for the event loop the server exchange runs on, then GoogleTest.
// With --refill-child the binary instead plays the child process of the refill crash test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>

#include "refill_child.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kRefillChildFlag) == 0) return runRefillChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
