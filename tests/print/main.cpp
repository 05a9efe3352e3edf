// The document tests need fonts and images but no widgets: a QGuiApplication on the offscreen
// platform (gtest_discover_tests runs this binary at build time without the test environment).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The faces' cache goes to Qt's test folders, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
