/*
 * Builds box files byte by byte, with its own checksum code, so that tests can compare the store
 * with an independent account of the format. Around that it offers file helpers that take UTF-8
 * paths, and helper processes with one version for Windows and one for POSIX. A helper runs a
 * registered job: the job calls helperReady(), which ends the test's ready(), then waits in
 * helperAwaitRelease() until the test calls release(), and wait() collects its status. Jobs must
 * be registered in the shared map before a Helper names them.
 */
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
//
#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace boxtest {

// Going through u8string makes the library read the bytes as UTF-8; a plain string would be taken
// in the system's code page on Windows.
std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

namespace {
unsigned long processId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}
}  // namespace

// create_directory returns false when the name is already there, so a clash draws a new random
// number and tries again, up to 100 times. Other errors throw from the call itself.
TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("zelvari-box-" + std::to_string(processId()) + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = utf8(p);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

// The error_code form keeps the destructor from throwing over a file that cannot be removed.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(fsPath(path_), ec);
}

// Returns full paths, sorted because a directory is listed in no fixed order and tests index the
// result.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(dir))) {
        const std::string name = utf8(entry.path().filename());
        // Searching backwards from position 0 can match only at the start of the name.
        if (name.rfind(prefix, 0) == 0) out.push_back(dir + kSep + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

ByteVec readFile(const std::string& path) {
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return ByteVec(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const ByteVec& bytes) {
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void truncateFile(const std::string& path, std::size_t size) {
    std::filesystem::resize_file(fsPath(path), size);
}

// Flips all eight bits, so the byte is certain to change. An offset past the end throws from at()
// before the file is written.
void flipByte(const std::string& path, std::size_t offset) {
    ByteVec b = readFile(path);
    b.at(offset) ^= 0xFF;
    writeFile(path, b);
}

// Follows links, so a link whose target is missing counts as not existing.
bool exists(const std::string& path) { return std::filesystem::exists(fsPath(path)); }

std::uint64_t fileSize(const std::string& path) { return std::filesystem::file_size(fsPath(path)); }

// Tells whether this process has the file mapped. Where that cannot be found out the answer is
// nullopt, which a caller must not read as "not mapped".
std::optional<bool> mappedByThisProcess(const std::string& path) {
#ifdef __linux__
    // A mapping line ends with the file's path, then " (deleted)" once the file is replaced.
    const std::string canonical = utf8(std::filesystem::weakly_canonical(fsPath(path)));
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The first space followed by a slash is where the path begins. Lines without one, such as
        // anonymous memory, name no file.
        const std::size_t at = line.find(" /");
        if (at == std::string::npos) continue;
        std::string file = line.substr(at + 1);
        // The suffix is 10 characters long with its leading space. Dropping it lets a mapping of a
        // replaced file still count.
        if (file.ends_with(" (deleted)")) file.resize(file.size() - 10);
        if (file == canonical) return true;
    }
    return false;
#else
    (void)path;
    return std::nullopt;
#endif
}

// The common reflected CRC-32, worked out bit by bit without a table. No input at all gives 0.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
        // mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// Writes the lowest byte first whatever the machine's own order: 33 becomes 21 00 00 00.
void putU32(ByteVec& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies the double's bits into an integer and writes them lowest byte first, so 1.0 ends in F0
// 3F.
void putF64(ByteVec& out, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// Makes a frame valid again after a test has changed bytes inside it. The frame at the offset must
// lie wholly within the bytes and its length field must be at least 4, since len - 4 is unsigned
// and would wrap.
void fixChecksum(ByteVec& bytes, std::size_t offset) {
    std::uint32_t len = 0;
    for (int i = 3; i >= 0; --i) len = (len << 8) | bytes.at(offset + i);
    // The checksum covers the length field, key and value but not itself: the first 29 bytes of a
    // 33-byte frame.
    const std::uint32_t c = crc32(bytes.data() + offset, len - 4);
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + len - 4 + i) = static_cast<std::uint8_t>(c >> (8 * i));
}

// Type 1, one byte for the length, then the text, so "change0" takes 1 + 1 + 7 = 9 bytes. The
// single length byte limits a key to 255 bytes.
ByteVec textKey(const std::string& k) {
    ByteVec out;
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(k.size()));
    for (char c : k) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Type 0 and four bytes, so an integer key is always 5 bytes long.
ByteVec intKey(std::uint32_t k) {
    ByteVec out{0};
    putU32(out, k);
    return out;
}

// Tag 4, a four-byte length and the text: "v" becomes 04 01 00 00 00 76.
ByteVec textValue(const std::string& s) {
    ByteVec out;
    out.push_back(4);
    putU32(out, static_cast<std::uint32_t>(s.size()));
    for (char c : s) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Tag 1 and the eight bytes of a double: integers are stored as doubles too.
ByteVec intValue(double d) {
    ByteVec out{1};
    putF64(out, d);
    return out;
}

ByteVec frame(const ByteVec& key, const ByteVec& value) {
    ByteVec out;
    // The length counts the whole frame, its own four bytes and the checksum included.
    putU32(out, static_cast<std::uint32_t>(4 + key.size() + value.size() + 4));
    out.insert(out.end(), key.begin(), key.end());
    out.insert(out.end(), value.begin(), value.end());
    // The argument is worked out before anything is appended, so the checksum sees all of the
    // frame written so far and none of itself.
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

ByteVec concat(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reads bytes separated by spaces, "0A 02" giving two. Without the space the digits would be one
// number, cut to its lowest byte; text that is not hexadecimal throws.
ByteVec hex(const std::string& text) {
    ByteVec out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

namespace {

// A static inside the function is built on first use, so registrations made during static
// initialization work in whatever order the files are initialized.
std::map<std::string, HelperJob>& jobs() {
    static std::map<std::string, HelperJob> registered;
    return registered;
}

// Turns the job's outcome into an exit status: its own return value, 125 for an unknown name, or 3
// for an exception. Catching here keeps a failing job from unwinding into the code that started
// it.
int runJob(const std::string& name, const std::vector<std::string>& args) {
    const auto found = jobs().find(name);
    if (found == jobs().end()) {
        std::fprintf(stderr, "no helper job %s\n", name.c_str());
        return 125;
    }
    try {
        return found->second(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "helper job %s: %s\n", name.c_str(), e.what());
        return 3;
    }
}

}  // namespace

// A second job registered under the same name replaces the first.
HelperRegistration::HelperRegistration(const char* name, HelperJob job) { jobs()[name] = job; }

#ifdef _WIN32

namespace {

constexpr char kHelperFlag[] = "--box-helper";
constexpr char kReadyMark = '\x01';  // the helper's standard output may carry the store's notes
// The exit code that kill() gives a helper, by which wait() tells a kill from an exit of the job's
// own.
constexpr UINT kTerminatedExit = 0xDEAD;

std::wstring wide(const std::string& s) {
    // The conversion call fails for a length of zero, so empty text is answered first. Otherwise
    // one call measures and a second one fills.
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::string selfPath() {
    // Long enough for the longest path Windows allows, so the name is not cut short.
    std::wstring buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    buf.resize(n);
    return narrow(buf);
}

// Starts a command line with the given standard handles, which must be inheritable.
HANDLE start(const std::string& commandLine, HANDLE in, HANDLE out, HANDLE err) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    // CreateProcessW may write into the command line, so it needs a buffer of its own.
    std::wstring cmd = wide(commandLine);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        throw std::runtime_error("cannot start " + commandLine + ": error " +
                                 std::to_string(GetLastError()));
    }
    // The thread handle is not needed; the caller owns the returned process handle and must close
    // it.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// The current standard error may not be inheritable, so the helper gets a copy that is. A null
// result means there was none to copy, and the caller then closes nothing.
HANDLE inheritableStdErr() {
    HANDLE dup = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                         &dup, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return dup;
}

std::string withLfLineEnds(const ByteVec& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Drops a carriage return only before a line feed; one standing alone is part of the
        // output.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += static_cast<char>(bytes[i]);
    }
    return out;
}

}  // namespace

std::string quoteArg(const std::string& arg) {
    // Backslashes are literal except before a quote, where they and the quote are escaped.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A quote preceded by one backslash comes out as three backslashes and the quote: the
        // backslash doubled and one more for the quote. Before any other character the count stays
        // as it was.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    // The closing quote comes next, so trailing backslashes are doubled; otherwise the last one
    // would escape it.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// Relative paths are taken from the test executable's directory, so the result does not depend on
// where the tests are started.
std::string besideTests(const std::string& path) {
    const std::filesystem::path p = fsPath(path);
    if (p.is_absolute()) return path;
    return utf8((fsPath(selfPath()).parent_path() / p).lexically_normal());
}

// Runs a command line to its end and returns its status and output. Output goes to files and not
// to pipes, so a command that prints a lot cannot block while nobody reads. No shell takes part,
// so shell syntax has no meaning here.
RunResult run(const std::string& command) {
    TempDir tmp;
    const std::string outPath = tmp.file("out"), errPath = tmp.file("err");
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    auto create = [&](const std::string& path) {
        return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = create(outPath), err = create(errPath);
    // Standard input is the null device, so a command that reads it meets the end at once and does
    // not wait for a person.
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                            OPEN_EXISTING, 0, nullptr);
    RunResult r;
    try {
        HANDLE process = start(command, in, out, err);
        WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process, &code)) r.status = static_cast<int>(code);
        CloseHandle(process);
    } catch (...) {
        CloseHandle(in);
        CloseHandle(out);
        CloseHandle(err);
        throw;
    }
    // Closed before TempDir's destructor runs, since Windows does not remove a file's name while
    // handles to it are open.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    r.out = withLfLineEnds(readFile(outPath));
    r.err = withLfLineEnds(readFile(errPath));
    return r;
}

OpenFile::OpenFile(const std::string& path) {
    // Sharing for write and delete lets the store change, replace or remove the file while the
    // test holds it open.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

OpenFile::~OpenFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

ByteVec OpenFile::readAll() const {
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) throw std::runtime_error("cannot get a file size");
    ByteVec out(static_cast<std::size_t>(size.QuadPart));
    std::size_t have = 0;
    while (have < out.size()) {
        // Each read names its own offset, so readAll() starts at the beginning of the file however
        // often it is called.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(have);
        DWORD got = 0;
        if (!ReadFile(h, out.data() + have, static_cast<DWORD>(out.size() - have), &got, &at) ||
            got == 0) {
            throw std::runtime_error("cannot read an open file");
        }
        have += got;
    }
    return out;
}

struct Helper::Impl {
    HANDLE process = nullptr;
    HANDLE readyRead = nullptr;
    HANDLE releaseWrite = nullptr;
    bool killed = false;
    // Set once the status is known, so that wait() can be called again and the destructor does not
    // kill a helper that has ended.
    bool done = false;
    int status = -1;
};

// Starts this same executable again with the helper flag, the job's name and its arguments;
// helperMain() picks them up there. The helper's standard input is the release pipe and its
// standard output the ready pipe.
Helper::Helper(const std::string& job, const std::vector<std::string>& args) : d_(new Impl) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readyWrite = nullptr, releaseRead = nullptr;
    if (!CreatePipe(&d_->readyRead, &readyWrite, &sa, 0) ||
        !CreatePipe(&releaseRead, &d_->releaseWrite, &sa, 0)) {
        delete d_;
        throw std::runtime_error("cannot create a pipe");
    }
    // Only the helper's ends are inherited.
    SetHandleInformation(d_->readyRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(d_->releaseWrite, HANDLE_FLAG_INHERIT, 0);
    HANDLE err = inheritableStdErr();
    std::string cmd = quoteArg(selfPath()) + " " + kHelperFlag + " " + quoteArg(job);
    for (const auto& a : args) cmd += " " + quoteArg(a);
    std::fflush(stdout);
    std::fflush(stderr);
    try {
        d_->process = start(cmd, releaseRead, readyWrite, err);
    } catch (...) {
        CloseHandle(readyWrite);
        CloseHandle(releaseRead);
        if (err) CloseHandle(err);
        CloseHandle(d_->readyRead);
        CloseHandle(d_->releaseWrite);
        delete d_;
        throw;
    }
    // The parent must drop its copies of the helper's ends. While it held the write end, ready()
    // would wait forever for a helper that had died.
    CloseHandle(readyWrite);
    CloseHandle(releaseRead);
    if (err) CloseHandle(err);
}

// A helper nobody waited for is killed and then waited for, so none outlives its test.
Helper::~Helper() {
    if (!d_->done) {
        kill();
        wait();
    }
    CloseHandle(d_->process);
    CloseHandle(d_->readyRead);
    release();
    delete d_;
}

// Skips whatever else the helper printed until the mark arrives. False means the pipe ended first,
// so the helper exited without being ready.
bool Helper::ready() {
    char c = 0;
    DWORD n = 0;
    while (ReadFile(d_->readyRead, &c, 1, &n, nullptr) && n == 1) {
        if (c == kReadyMark) return true;
    }
    return false;
}

// Closing the pipe is the signal; nothing is written. The handle is cleared so that a second call,
// such as the destructor's, does nothing.
void Helper::release() {
    if (d_->releaseWrite) CloseHandle(d_->releaseWrite);
    d_->releaseWrite = nullptr;
}

void Helper::kill() {
    if (TerminateProcess(d_->process, kTerminatedExit)) d_->killed = true;
}

int Helper::wait() {
    if (!d_->done) {
        WaitForSingleObject(d_->process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(d_->process, &code);
        // Both the flag and the code are needed: a helper that had already ended keeps its own
        // status even if kill() was called.
        d_->status = d_->killed && code == kTerminatedExit ? kKilled : static_cast<int>(code);
        d_->done = true;
    }
    return d_->status;
}

// Written straight to the handle, past stdio, so the mark cannot stay behind in a buffer.
void helperReady() {
    DWORD n = 0;
    const char mark = kReadyMark;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &mark, 1, &n, nullptr);
}

void helperAwaitRelease() {
    char buf[64];
    DWORD n = 0;
    // Any bytes that arrive are dropped; the loop ends when the test closes its end, and also when
    // the test process dies.
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &n, nullptr) && n > 0) {
    }
}

int helperMain(int, char**) {
    // The wide command line: paths in the arguments may hold any character.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return -1;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(narrow(argv[i]));
    LocalFree(argv);
    // A helper's command line has at least the program, the flag and the job's name. For anything
    // else -1 tells main() to run the tests.
    if (args.size() < 3 || args[1] != kHelperFlag) return -1;
    return runJob(args[2], std::vector<std::string>(args.begin() + 3, args.end()));
}

#else

namespace {
// Set only in a forked helper; in the test process both stay -1.
int g_readyFd = -1;
int g_releaseFd = -1;
}  // namespace

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoteArg(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string besideTests(const std::string& path) {
    const std::filesystem::path p = fsPath(path);
    if (p.is_absolute()) return path;
    return utf8(
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / p).lexically_normal());
}

// Here the command goes through the shell, so arguments with special characters need quoteArg().
// The status is -1 when the shell did not exit normally.
RunResult run(const std::string& command) {
    TempDir tmp;
    const std::string outPath = tmp.file("out"), errPath = tmp.file("err");
    const std::string full = command + " >" + outPath + " 2>" + errPath + " </dev/null";
    const int raw = std::system(full.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto slurp = [](const std::string& p) {
        ByteVec b = readFile(p);
        return std::string(b.begin(), b.end());
    };
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

OpenFile::OpenFile(const std::string& path) : handle_(::open(path.c_str(), O_RDONLY)) {
    if (handle_ < 0) throw std::runtime_error("cannot open " + path);
}

OpenFile::~OpenFile() { ::close(static_cast<int>(handle_)); }

ByteVec OpenFile::readAll() const {
    // Reads through the descriptor opened earlier, so it returns that file's bytes even after
    // another file has taken its name. pread leaves the file position alone, so repeated calls
    // start at 0 again.
    const int fd = static_cast<int>(handle_);
    struct stat st;
    if (::fstat(fd, &st) != 0) throw std::runtime_error("cannot get a file size");
    ByteVec out(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    while (have < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + have, out.size() - have, static_cast<off_t>(have));
        if (got <= 0) throw std::runtime_error("cannot read an open file");
        have += static_cast<std::size_t>(got);
    }
    return out;
}

struct Helper::Impl {
    pid_t pid = -1;
    int readyFd = -1;
    int releaseFd = -1;
    bool done = false;
    int status = -1;
};

// Forks instead of starting a program, so the job runs in a copy of the test process and finds the
// registered jobs already in memory.
Helper::Helper(const std::string& job, const std::vector<std::string>& args) : d_(new Impl) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
        delete d_;
        throw std::runtime_error("cannot create a pipe");
    }
    // Anything still buffered would be copied by the fork and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    d_->pid = ::fork();
    // The child closes the parent's ends, or its own copy of the release pipe would keep
    // helperAwaitRelease() from ever seeing the end. It leaves through _exit, so the parent's
    // destructors and exit handlers do not run in it.
    if (d_->pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        g_readyFd = ready[1];
        g_releaseFd = release[0];
        ::_exit(runJob(job, args));
    }
    ::close(ready[1]);
    ::close(release[0]);
    d_->readyFd = ready[0];
    d_->releaseFd = release[1];
    // Checked only after the helper's ends are closed, so on a failed fork these two closes
    // complete the clean-up.
    if (d_->pid < 0) {
        ::close(d_->readyFd);
        ::close(d_->releaseFd);
        delete d_;
        throw std::runtime_error("cannot fork");
    }
}

Helper::~Helper() {
    if (!d_->done) {
        kill();
        wait();
    }
    ::close(d_->readyFd);
    release();
    delete d_;
}

// One byte means ready. An end of the pipe gives 0 bytes and so false: the helper ended without
// calling helperReady().
bool Helper::ready() {
    char c = 0;
    ssize_t n;
    do {
        n = ::read(d_->readyFd, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

void Helper::release() {
    if (d_->releaseFd >= 0) ::close(d_->releaseFd);
    d_->releaseFd = -1;
}

// Call it only before wait(): once the child has been collected, its number may belong to another
// process.
void Helper::kill() { ::kill(d_->pid, SIGKILL); }

// Gives the exit code, kKilled for a helper ended by SIGKILL, or -1 for another signal or a failed
// wait. The result is kept, since a child can be collected only once.
int Helper::wait() {
    if (!d_->done) {
        int raw = 0;
        pid_t got;
        do {
            got = ::waitpid(d_->pid, &raw, 0);
        } while (got < 0 && errno == EINTR);
        if (got != d_->pid) {
            d_->status = -1;
        } else if (WIFEXITED(raw)) {
            d_->status = WEXITSTATUS(raw);
        } else {
            d_->status = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL ? kKilled : -1;
        }
        d_->done = true;
    }
    return d_->status;
}

void helperReady() {
    const char c = 1;
    // If the mark cannot be sent, the helper stops with status 9 and leaves the test to see the
    // end of the pipe.
    if (::write(g_readyFd, &c, 1) != 1) ::_exit(9);
}

void helperAwaitRelease() {
    char c;
    ssize_t n;
    do {
        n = ::read(g_releaseFd, &c, 1);
    } while (n > 0 || (n < 0 && errno == EINTR));
}

// POSIX helpers are forked children of the test process: the command line never names one.
int helperMain(int, char**) { return -1; }

// Runs checks in a forked child, for settings that must not touch the test process. Returns 0 when
// no failure was counted, 1 for counted failures or an exception, and -1 when the fork failed or
// the child did not exit normally.
int exitStatusInChild(const std::function<void(int& failures)>& checks) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int failures = 0;
        try {
            checks(failures);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            ++failures;
        }
        ::_exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Caps the size of files this process may write. The signal is ignored so that a write over the
// limit fails with an error the store can report, and does not end the process.
bool limitFileSize(std::uint64_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    // Only the soft limit moves, so kNoFileSizeLimit can raise it again as far as the untouched
    // hard limit.
    lim.rlim_cur = bytes == kNoFileSizeLimit ? lim.rlim_max : static_cast<rlim_t>(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

#endif

}  // namespace boxtest
