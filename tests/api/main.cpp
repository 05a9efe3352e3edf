// Test entry: a QCoreApplication for the event loop the server exchange runs on, then GoogleTest.
// With --refill-child or --outbox-child the binary instead plays the child process of the refill
// crash test or of the outbox kill test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>

#include "outbox_child.h"
#include "refill_child.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kRefillChildFlag) == 0) return runRefillChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kOutboxChildFlag) == 0) return runOutboxChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
