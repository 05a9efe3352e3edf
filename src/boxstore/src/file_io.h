#pragma once
// The few file operations the store needs, for POSIX and Windows. Paths are UTF-8. Every failure
// throws BoxError naming the operation, the path and the system's reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace boxstore::detail {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

class File {
public:
    enum class Mode {
        ReadOnly,        // must exist
        ReadWrite,       // created when missing, content kept
        ReadWriteEmpty,  // created when missing, emptied
        CreateNew,       // created for reading and writing; fails when the path exists
    };

    File() = default;
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    static File open(const std::string& path, Mode mode);

    bool isOpen() const;
    const std::string& path() const { return path_; }
    std::uint64_t size() const;
    // Reads exactly n bytes at offset, or throws.
    void readAt(std::uint64_t offset, void* buf, std::size_t n) const;
    // Writes all n bytes at offset, or throws (part of them may have reached the file).
    void writeAt(std::uint64_t offset, const void* buf, std::size_t n);
    void truncate(std::uint64_t size);
    void sync();
    // Takes an exclusive lock on the whole file without waiting; false when another holder has it.
    bool tryLockExclusive();
    // True while the path still names this open file (a lock file can be deleted and created
    // anew by another process between our open and our lock).
    bool isStillAt(const std::string& path) const;
    void close();

private:
    friend class MappedView;
#ifdef _WIN32
    void* h_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    int fd_ = -1;
#endif
    std::string path_;
};

// A read-only view of the first bytes of an open file, mapped from the page cache: reading it
// costs neither a copy nor fresh memory. It shows the file's bytes as they are (writes of this
// process behind its end do not touch it). A file must not be cut shorter than the view while it
// is mapped, and on Windows it cannot be truncated or replaced at all then: unmap() first.
class MappedView {
public:
    MappedView() = default;
    MappedView(MappedView&& o) noexcept;
    MappedView& operator=(MappedView&& o) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    ~MappedView() { unmap(); }

    // Maps the first `size` bytes of `file` (size > 0), asking for them to be read in at once.
    static MappedView map(const File& file, std::uint64_t size);

    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }
    void unmap() noexcept;

private:
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// Bytes held in mapped views now, for measuring a box's memory.
std::uint64_t mappedViewBytesInUse();

bool fileExists(const std::string& path);  // a link counts, even one that leads nowhere
// True when the path is a symbolic link (on Windows any reparse point), which the store never
// follows.
bool isLink(const std::string& path);
// The reason File::open gives for a link where a box file should be.
extern const char* const kLinkRefusedReason;
void removeFile(const std::string& path);         // a missing file is not an error
bool removeFileQuietly(const std::string& path);  // never throws
void renameReplacing(const std::string& from, const std::string& to);
// Makes a rename inside the directory durable (POSIX); nothing to do on Windows.
void syncDirectory(const std::string& dir);
void createDirectories(const std::string& dir);
bool isDirectory(const std::string& path);
// The names (UTF-8, without the directory) of the entries of a directory; empty when it cannot
// be read.
std::vector<std::string> fileNamesIn(const std::string& dir);

}  // namespace boxstore::detail
