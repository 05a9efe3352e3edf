#pragma once
// Helpers for box store tests: a fresh store directory per test, whole-file reads and writes,
// byte-level damage (truncate, flip, fix checksum), frames built from the file layout by hand,
// independently of the library's encoder, and other processes to run the store against.
// Paths are UTF-8 on every platform, as the store takes them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace boxtest {

using ByteVec = std::vector<std::uint8_t>;

#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

// UTF-8 text to a path and back, whatever the platform's own encoding of file names.
std::filesystem::path fsPath(const std::string& utf8);
std::string utf8(const std::filesystem::path& path);

// A fresh, empty directory below the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + kSep + name; }

private:
    std::string path_;
};

ByteVec readFile(const std::string& path);
void writeFile(const std::string& path, const ByteVec& bytes);
void truncateFile(const std::string& path, std::size_t size);
void flipByte(const std::string& path, std::size_t offset);
bool exists(const std::string& path);
// The paths of the files in `dir` whose names start with `prefix`, sorted.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix);
std::uint64_t fileSize(const std::string& path);

// Whether this process maps the file at `path` (or a file that was there and has been replaced
// or deleted since): read from /proc/self/maps on Linux; nullopt where the platform does not let
// a test see it.
std::optional<bool> mappedByThisProcess(const std::string& path);

// Bitwise CRC-32 (reflected 0xEDB88320), written here so tests do not trust the library's.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n);
// Recomputes the checksum of the frame starting at offset in bytes.
void fixChecksum(ByteVec& bytes, std::size_t offset);

// Frame building from the layout: length, key, value bytes, checksum.
void putU32(ByteVec& out, std::uint32_t v);
void putF64(ByteVec& out, double d);
ByteVec textKey(const std::string& k);                    // 01, length byte, UTF-8
ByteVec intKey(std::uint32_t k);                          // 00, 4 bytes
ByteVec textValue(const std::string& s);                  // tag 4
ByteVec intValue(double d);                               // tag 1
ByteVec frame(const ByteVec& key, const ByteVec& value);  // empty value: deletion frame
ByteVec concat(std::initializer_list<ByteVec> parts);

// Hex text "11 00 00 00 ..." to bytes.
ByteVec hex(const std::string& text);

// One argument of a command line, quoted so that the program receives it unchanged: for the
// shell on POSIX, for the C runtime's argument parsing on Windows.
std::string quoteArg(const std::string& arg);
// A path relative to this test executable's folder made absolute; an absolute path unchanged.
std::string besideTests(const std::string& path);

// Runs a command line with no input; returns its exit status and what it printed, as text (line
// ends "\n" on every platform).
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult run(const std::string& command);

// Another handle on a file, as another program reading it would hold it: for reading, sharing
// reading, writing and (on Windows) deletion with others, as the store's own handles do.
class OpenFile {
public:
    explicit OpenFile(const std::string& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // The whole content of the file this handle has open, which a rename over its name leaves.
    ByteVec readAll() const;

private:
    std::intptr_t handle_;
};

// Helper processes: a job registered by name runs in a process of its own, a forked child on
// POSIX and this test executable started again on Windows, so that the store meets a second
// process holding its files, or one that ends abruptly. The job gets its arguments and answers
// the process's exit status.
using HelperJob = int (*)(const std::vector<std::string>& args);
struct HelperRegistration {
    HelperRegistration(const char* name, HelperJob job);
};
// In a helper: tells the test that it is ready, then (optionally) waits until it is released.
void helperReady();
void helperAwaitRelease();
// From main: runs the helper job the command line names and answers its exit status, or -1 when
// the command line names none.
int helperMain(int argc, char** argv);

class Helper {
public:
    static constexpr int kKilled = -9;

    Helper(const std::string& job, const std::vector<std::string>& args);
    ~Helper();  // kills a helper still running
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool ready();    // waits for helperReady(); false when the helper ended without it
    void release();  // ends helperAwaitRelease()
    void kill();     // ends the helper at once, in the middle of whatever it does
    int wait();      // its exit status, or kKilled when kill() ended it

private:
    struct Impl;
    Impl* d_;
};

// Runs `checks` in a forked child, where process limits such as the file size can be set without
// touching the test process, and answers the child's exit status: 0 when no CHILD_CHECK failed
// and nothing was thrown, 1 otherwise, -1 when the child did not exit normally. POSIX only.
int exitStatusInChild(const std::function<void(int& failures)>& checks);

// Limits how large this process may make a file; SIGXFSZ is ignored, so a longer write fails with
// an error instead of killing the process. kNoFileSizeLimit lifts the limit to the hard one.
// POSIX only.
constexpr std::uint64_t kNoFileSizeLimit = std::numeric_limits<std::uint64_t>::max();
bool limitFileSize(std::uint64_t bytes);

}  // namespace boxtest

// A check inside exitStatusInChild: a failure is printed and counted in `failures`.
#define CHILD_CHECK(cond)                                                              \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "child check failed line %d: %s\n", __LINE__, #cond); \
            ++failures;                                                                \
        }                                                                              \
    } while (0)
