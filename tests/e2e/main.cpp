// End-to-end test entry: a QCoreApplication for the processes and the network, then GoogleTest.
// The application under test is started offscreen by the tests themselves.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
