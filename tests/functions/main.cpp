/*
 * Runs the tests while a QCoreApplication exists and destroys it before endProcess receives the
 * result.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "models/process_end.h"

int main(int argc, char** argv) {
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    endProcess(status);
}
