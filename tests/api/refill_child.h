#pragma once
// The child process of the refill crash test: `api_tests --refill-child DIR BASE_URL kill|finish`.

inline constexpr const char* kRefillChildFlag = "--refill-child";

// Opens programBox in DIR, runs getPrograms against BASE_URL and, once the download has completed,
// prints "cleared" if the box is empty in memory; then kills itself (kill) or waits for the
// refill and exits 0 (finish). Returns the exit code for the cases that do not die.
int runRefillChild(int argc, char** argv);
