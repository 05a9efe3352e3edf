// Test entry: a QCoreApplication for the event loop the server exchange runs on, then GoogleTest.
// With --refill-child or --outbox-child the binary instead plays the child process of the refill
// crash test or of the outbox kill test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>

#include "models/process_end.h"
#include "outbox_child.h"
#include "refill_child.h"

int main(int argc, char** argv) {
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        if (argc > 1 && std::strcmp(argv[1], kRefillChildFlag) == 0) {
            status = runRefillChild(argc, argv);
        } else if (argc > 1 && std::strcmp(argv[1], kOutboxChildFlag) == 0) {
            status = runOutboxChild(argc, argv);
        } else {
            ::testing::InitGoogleTest(&argc, argv);
            status = RUN_ALL_TESTS();
        }
    }
    endProcess(status);
}
