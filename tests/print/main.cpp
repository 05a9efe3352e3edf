// The document tests need fonts and images but no widgets: a QGuiApplication on the offscreen
// platform (gtest_discover_tests runs this binary at build time without the test environment).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStandardPaths>

#include "models/process_end.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The faces' cache goes to Qt's test folders, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    endProcess(status);
}
