// Widget tests run on the offscreen platform unless told otherwise (gtest_discover_tests runs
// this binary at build time without the test environment).

#include <gtest/gtest.h>

#include <QApplication>

#include "components/common/theme.h"
#include "models/process_end.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        theme::apply(app);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    endProcess(status);
}
