#pragma once
// The child process of the outbox kill test: `api_tests --outbox-child DIR BASE_URL`.

inline constexpr const char* kOutboxChildFlag = "--outbox-child";

// Opens programBox and outboxBox in DIR, presses the result sync of program "7" on through
// changeProgramFlag() against BASE_URL, prints "pressed" and waits for the test to kill it (exits
// 3 after 10 s). Returns the exit code.
int runOutboxChild(int argc, char** argv);
