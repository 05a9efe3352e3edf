#pragma once
// Skips, in a test body, a test that needs what only Linux offers the tests, so that the same
// tests run on Windows (under Wine) with the rest.

#include <gtest/gtest.h>

// The test fills the disk by limiting the process's file size (setrlimit), which Windows lacks.
#ifdef _WIN32
#define SKIP_WITHOUT_FILE_SIZE_LIMIT() GTEST_SKIP() << "Windows cannot limit a file's size"
#else
#define SKIP_WITHOUT_FILE_SIZE_LIMIT() static_cast<void>(0)
#endif

// The test kills a process with SIGKILL, which Windows lacks.
#ifdef _WIN32
#define SKIP_WITHOUT_SIGKILL() GTEST_SKIP() << "Windows has no SIGKILL"
#else
#define SKIP_WITHOUT_SIGKILL() static_cast<void>(0)
#endif
