/*
 * Wraps the system's file calls twice, once for Windows and once for POSIX, and shares directory
 * creation and listing through std::filesystem. A File owns one handle and reads and writes at
 * explicit offsets, so callers keep no file position. A MappedView needs the File just while
 * mapping and then stands by itself. Errors that are thrown go through fail(), which joins the
 * operation, the path and the system's reason into a BoxError. The total of mapped bytes is the
 * one piece of state shared between objects.
 */
#include "file_io.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "boxstore/error.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace boxstore::detail {

const char* const kLinkRefusedReason =
    "it is a symbolic link (or another kind of link), which the box store never opens; "
    "remove the link, and put the box file itself there if it is wanted";

namespace {

// Being noreturn, it can end a function that has a result, as in tryLockExclusive() on Windows.
// Callers pass lastError() as an argument, so the system's error code is read before building the
// message here can disturb it. A failed open of a.box reads "Cannot open a.box: " followed by the
// reason.
[[noreturn]] void fail(const char* what, const std::string& path, const std::string& reason) {
    throw BoxError(std::string("Cannot ") + what + " " + path + ": " + reason);
}

#ifdef _WIN32

// Converts UTF-8 to UTF-16 in two calls: the first measures, the second fills. The length is
// passed explicitly, so n counts no terminator; the wstring supplies its own. Empty input returns
// early because the system call rejects a length of 0.
std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The code is fetched first, before another call can replace it. System messages end in a full
// stop and a line break, which are trimmed so that the text fits inside a longer message. A code
// without a message, say 12345, becomes "error 12345".
std::string lastError() {
    const DWORD code = GetLastError();
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, sizeof buf, nullptr);
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == '.')) --n;
    return n > 0 ? std::string(buf, n) : "error " + std::to_string(code);
}

HANDLE handleOf(void* h) { return static_cast<HANDLE>(h); }

#else

// Reads errno, so it has to run before another library call that may change it.
std::string lastError() { return std::strerror(errno); }

#endif

}  // namespace

// Leaves the source marked as closed, so its destructor does nothing and the handle keeps a single
// owner.
File::File(File&& o) noexcept : path_(std::move(o.path_)) {
#ifdef _WIN32
    h_ = o.h_;
    o.h_ = INVALID_HANDLE_VALUE;
#else
    fd_ = o.fd_;
    o.fd_ = -1;
#endif
}

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        // Overwriting the handle without closing it would leak the file held so far. The
        // self-assignment check matters for the same reason: without it this would close the very
        // file to be kept.
        close();
        path_ = std::move(o.path_);
#ifdef _WIN32
        h_ = o.h_;
        o.h_ = INVALID_HANDLE_VALUE;
#else
        fd_ = o.fd_;
        o.fd_ = -1;
#endif
    }
    return *this;
}

File::~File() { close(); }

namespace {
// Atomic, so views can be mapped and released on different threads. map() adds a view's size and
// unmap() subtracts the same number; a move leaves the total alone, since the source drops to null
// and 0 and its later unmap() does nothing.
std::atomic<std::uint64_t> mappedBytes{0};
}  // namespace

std::uint64_t mappedViewBytesInUse() { return mappedBytes.load(); }

MappedView::MappedView(MappedView&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}

MappedView& MappedView::operator=(MappedView&& o) noexcept {
    if (this != &o) {
        unmap();
        data_ = std::exchange(o.data_, nullptr);
        size_ = std::exchange(o.size_, 0);
    }
    return *this;
}

#ifdef _WIN32

File File::open(const std::string& path, Mode mode) {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode == Mode::ReadWrite || mode == Mode::ReadWriteEmpty) {
        // Emptied below, once the file is known not to be a link.
        access |= GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
    } else if (mode == Mode::CreateNew) {
        access |= GENERIC_WRITE;
        disposition = CREATE_NEW;
    }
    // Others may read and write alongside (the tool reads files of a running application);
    // deleting stays possible so that a lock file can be removed by its owner.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself rather than what
    // it points at; such a file is then refused, as O_NOFOLLOW refuses a link on POSIX.
    HANDLE h = CreateFileW(
        wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("open", path, lastError());
    File f;
    f.h_ = h;
    f.path_ = path;
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
        // Saved before close(), whose own system call may replace the last error.
        const std::string reason = lastError();
        f.close();
        fail("open", path, reason);
    }
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        f.close();
        fail("open", path, kLinkRefusedReason);
    }
    // If this throws, the destructor of f closes the handle.
    if (mode == Mode::ReadWriteEmpty) f.truncate(0);
    return f;
}

bool File::isOpen() const { return handleOf(h_) != INVALID_HANDLE_VALUE; }

std::uint64_t File::size() const {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(handleOf(h_), &s)) fail("get the size of", path_, lastError());
    return static_cast<std::uint64_t>(s.QuadPart);
}

void File::readAt(std::uint64_t offset, void* buf, std::size_t n) const {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        // The call takes a 32-bit length, so long reads go in steps of at most 1 GiB: 2.5 GiB
        // needs at least three. A step that returns less is no error; the loop goes on from where
        // it stopped.
        const DWORD step = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        OVERLAPPED ov{};
        // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
        // 1.
        ov.Offset = static_cast<DWORD>(offset);
        ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(handleOf(h_), p, step, &got, &ov)) fail("read", path_, lastError());
        if (got == 0) fail("read", path_, "unexpected end of file");
        p += got;
        n -= got;
        offset += got;
    }
}

void File::writeAt(std::uint64_t offset, const void* buf, std::size_t n) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const DWORD step = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(offset);
        ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        if (!WriteFile(handleOf(h_), p, step, &put, &ov)) fail("write", path_, lastError());
        // A call that succeeds without writing would otherwise repeat forever.
        if (put == 0) fail("write", path_, "nothing was written");
        p += put;
        n -= put;
        offset += put;
    }
}

// Sets the end of the file directly, without moving a file pointer. A size beyond the present end
// makes the file longer.
void File::truncate(std::uint64_t size) {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handleOf(h_), FileEndOfFileInfo, &info, sizeof info)) {
        fail("truncate", path_, lastError());
    }
}

void File::sync() {
    if (!FlushFileBuffers(handleOf(h_))) fail("flush", path_, lastError());
}

bool File::tryLockExclusive() {
    OVERLAPPED ov{};
    // Starts at offset 0 with both halves of the length at their maximum, which covers the file
    // however far it grows. The lock belongs to this handle and ends when it is closed.
    if (LockFileEx(handleOf(h_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &ov)) {
        return true;
    }
    const DWORD code = GetLastError();
    // These codes mean that another holder has the lock, which is an expected answer; other codes
    // are real failures and throw.
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
    fail("lock", path_, lastError());
}

bool File::isStillAt(const std::string&) const {
    // A file that is open cannot be replaced under its name on Windows: a pending delete keeps
    // the name until the last handle closes, and creating it anew fails meanwhile.
    return true;
}

void File::close() {
    // Closing twice does nothing the second time, which lets error paths close early and leave the
    // destructor to run as usual.
    if (isOpen()) {
        CloseHandle(handleOf(h_));
        h_ = INVALID_HANDLE_VALUE;
    }
}

MappedView MappedView::map(const File& file, std::uint64_t size) {
    // Matters where SIZE_T has 32 bits: there a size of 5 GiB would be cast down to 1 GiB, and the
    // view would be shorter than size() says.
    if (size > static_cast<std::uint64_t>(static_cast<SIZE_T>(-1))) {
        fail("map", file.path(), "the file is too large");
    }
    // The mapping object is needed only until the view exists; the view keeps the file mapped.
    HANDLE mapping = CreateFileMappingW(handleOf(file.h_), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) fail("map", file.path(), lastError());
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    // The error text is taken before CloseHandle, which may replace the last error.
    const std::string reason = view ? std::string() : lastError();
    CloseHandle(mapping);
    if (!view) fail("map", file.path(), reason);
    MappedView out;
    out.data_ = static_cast<const std::uint8_t*>(view);
    out.size_ = size;
    mappedBytes += size;
    return out;
}

void MappedView::unmap() noexcept {
    if (!data_) return;
    UnmapViewOfFile(data_);
    mappedBytes -= size_;
    data_ = nullptr;
    size_ = 0;
}

bool fileExists(const std::string& path) {
    // A link counts, even one that leads nowhere: its own attributes are asked for.
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void removeFile(const std::string& path) {
    if (!DeleteFileW(wide(path).c_str())) {
        const DWORD code = GetLastError();
        // A missing parent directory counts like a missing file: either way nothing is left to
        // delete.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            fail("delete", path, lastError());
        }
    }
}

bool removeFileQuietly(const std::string& path) { return DeleteFileW(wide(path).c_str()) != 0; }

// Write-through makes the call return only once the move is on disk, which is why syncDirectory()
// has nothing to add here.
void renameReplacing(const std::string& from, const std::string& to) {
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail("rename", from, lastError());
    }
}

void syncDirectory(const std::string&) {}

#else

File File::open(const std::string& path, Mode mode) {
    // O_NOFOLLOW: a link where a box file should be is refused, never followed: writing or
    // emptying the file it points at could destroy anything the user may write.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    if (mode == Mode::ReadOnly) {
        flags |= O_RDONLY;
    } else {
        flags |= O_RDWR | O_CREAT;
        if (mode == Mode::ReadWriteEmpty) flags |= O_TRUNC;
        // O_EXCL together with O_CREAT refuses a path that exists, a link included, so CreateNew
        // cannot open or alter a file that was already there.
        if (mode == Mode::CreateNew) flags |= O_EXCL;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A link as the last part of the path makes the open fail with ELOOP. The system's own
        // text for that code speaks of too many levels of links, so a reason that tells the user
        // what to do takes its place.
        if (errno == ELOOP) fail("open", path, kLinkRefusedReason);
        fail("open", path, lastError());
    }
    File f;
    f.fd_ = fd;
    f.path_ = path;
    return f;
}

bool File::isOpen() const { return fd_ >= 0; }

std::uint64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("get the size of", path_, lastError());
    return static_cast<std::uint64_t>(st.st_size);
}

void File::readAt(std::uint64_t offset, void* buf, std::size_t n) const {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        // May deliver less than asked for: if 60 of 100 bytes arrive, the next round asks for 40
        // bytes at offset + 60. An offset in the call leaves the descriptor's own position unused.
        const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("read", path_, lastError());
        }
        // Zero means the end of the file came before n bytes were read; the caller was promised
        // all of them, so this is an error.
        if (got == 0) fail("read", path_, "unexpected end of file");
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
}

void File::writeAt(std::uint64_t offset, const void* buf, std::size_t n) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        // A short write is continued from the first unwritten byte, as in readAt(). When a later
        // round fails, the earlier bytes stay in the file.
        const ssize_t put = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            fail("write", path_, lastError());
        }
        if (put == 0) fail("write", path_, "nothing was written");
        p += put;
        n -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
}

void File::truncate(std::uint64_t size) {
    int r;
    do {
        r = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) fail("truncate", path_, lastError());
}

void File::sync() {
    if (::fsync(fd_) != 0) fail("flush", path_, lastError());
}

bool File::tryLockExclusive() {
    // flock ties the lock to this open of the file, so a second open of the same path conflicts
    // even within one process. Closing the descriptor releases it. A signal leads to another try,
    // while EWOULDBLOCK means someone else holds the lock.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        fail("lock", path_, lastError());
    }
    return true;
}

// Compares device and inode, which together identify a file whatever its name. Ask after taking
// the lock: a lock on a file that has since lost its name keeps nobody out of the new one. lstat
// keeps a link at the path from passing for its target, and a missing path gives false.
bool File::isStillAt(const std::string& path) const {
    struct stat mine, named;
    if (::fstat(fd_, &mine) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // The system may hand the same number to the next file opened, so a second close() must
        // not find it here.
        fd_ = -1;
    }
}

MappedView MappedView::map(const File& file, std::uint64_t size) {
    // Keeps the casts to size_t below from cutting the size down where size_t has 32 bits.
    if (size > static_cast<std::uint64_t>(static_cast<std::size_t>(-1))) {
        fail("map", file.path(), "the file is too large");
    }
    int flags = MAP_SHARED;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;  // the box reads all of it at once: one call instead of page faults
#endif
    // The mapping does not depend on the descriptor staying open, so the File may be closed while
    // the view is in use.
    void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, flags, file.fd_, 0);
    if (view == MAP_FAILED) fail("map", file.path(), lastError());
    MappedView out;
    out.data_ = static_cast<const std::uint8_t*>(view);
    out.size_ = size;
    mappedBytes += size;
    return out;
}

void MappedView::unmap() noexcept {
    // The null check makes this a no-op for empty, moved-from and already released views, so each
    // size is subtracted from the total once.
    if (!data_) return;
    ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
    mappedBytes -= size_;
    data_ = nullptr;
    size_ = 0;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;  // a link counts, even one that leads nowhere
}

bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail("delete", path, lastError());
}

bool removeFileQuietly(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void renameReplacing(const std::string& from, const std::string& to) {
    // The replacement is atomic: others opening the target name find either the old file or the
    // new one. Both paths must be on the same file system, or the call fails.
    if (::rename(from.c_str(), to.c_str()) != 0) fail("rename", from, lastError());
}

void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("open the directory", dir, lastError());
    // The comparison with EINVAL runs directly after a failed fsync, while errno still belongs to
    // it. The reason is likewise saved before the descriptor is closed.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync one
    const std::string reason = ok ? std::string() : lastError();
    ::close(fd);
    if (!ok) fail("flush the directory", dir, reason);
}

#endif

namespace {
// A char8_t string tells std::filesystem that the bytes are UTF-8. From a plain char string,
// Windows would decode them by the active code page and garble names outside ASCII.
std::filesystem::path fsPath(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}
}  // namespace

// Creates missing parents too. A directory that exists already sets no error, so repeated calls
// succeed.
void createDirectories(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(fsPath(dir), ec);
    if (ec) fail("create the directory", dir, ec.message());
}

// Follows links, unlike isLink() and fileExists(). A path that is missing or cannot be examined
// gives false.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(fsPath(path), ec);
}

std::vector<std::string> fileNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(fsPath(dir), ec);
    // The error_code forms keep the iterator from throwing on file system errors. A failed open
    // skips the loop, and a failed step ends it with the names gathered so far. Names come in no
    // particular order, subdirectories included, without the "." and ".." entries.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

}  // namespace boxstore::detail
