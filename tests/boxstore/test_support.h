#pragma once
// Helpers for box store tests: a fresh store directory per test, whole-file reads and writes,
// byte-level damage (truncate, flip, fix checksum) and frames built from the file layout by hand,
// independently of the library's encoder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace boxtest {

using ByteVec = std::vector<std::uint8_t>;

// A fresh, empty directory below the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

ByteVec readFile(const std::string& path);
void writeFile(const std::string& path, const ByteVec& bytes);
void truncateFile(const std::string& path, std::size_t size);
void flipByte(const std::string& path, std::size_t offset);
bool exists(const std::string& path);
std::uint64_t fileSize(const std::string& path);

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

// Runs a command through the shell; returns its exit status and what it printed.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult run(const std::string& command);

// Runs `checks` in a forked child, where process limits such as the file size can be set without
// touching the test process, and answers the child's exit status: 0 when no CHILD_CHECK failed
// and nothing was thrown, 1 otherwise, -1 when the child did not exit normally.
int exitStatusInChild(const std::function<void(int& failures)>& checks);

// Limits how large this process may make a file; SIGXFSZ is ignored, so a longer write fails with
// an error instead of killing the process. kNoFileSizeLimit lifts the limit to the hard one.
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
