/*
 * Lets pooled work finish and flushes the output streams first, because TerminateProcess on
 * Windows runs no exit handlers.
 */
#include "functions/process_end.h"

#include <QThreadPool>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int endProcess(int status) {
    QThreadPool::globalInstance()->waitForDone();
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    return status;
}
