// The picture needs fonts, and so a GUI application, never a window: offscreen unless told
// otherwise (gtest_discover_tests runs this binary without the test environment).

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "models/process_end.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    endProcess(status);
}
