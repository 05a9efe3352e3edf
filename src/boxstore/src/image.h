#pragma once
// The bytes of a box's data file as the box reads them: the file as it was when the box read it,
// mapped read-only from the page cache (MappedView), then the frames written since, in memory.
// Offsets are the data file's: the frame at offset o starts at at(o) and lies wholly in the
// mapped part or wholly in the memory behind it, since the mapped part ends where a frame ends.
//
// Why mapped: a copy of the file cost an open twice over (the kernel zeroing fresh pages for
// it, then the copy) while the file's bytes were in the page cache already.
//
// The store never writes inside the mapped part of the file: appends go behind it, and
// compaction and refills replace the file by rename (the lock keeps other writers away). A file
// is never cut shorter than its mapped part while it is mapped; Windows also refuses to truncate
// or replace a mapped file at all. So a change of the file first lets go of the mapping
// (unmapFile) and, when the file goes on as it was, takes it again (remapFile).
//
// An image can also be all memory (an EntryBatch's frames, the content after a refill or a
// compaction, a file that cannot be mapped).

#include <cstdint>
#include <exception>
#include <utility>

#include "bytes.h"
#include "file_io.h"

namespace boxstore::detail {

class Image {
public:
    Image() = default;
    explicit Image(Bytes&& memory) : memory_(std::move(memory)) {}
    Image(Image&& o) noexcept { *this = std::move(o); }
    Image& operator=(Image&& o) noexcept {
        if (this != &o) {
            view_ = std::move(o.view_);
            read_ = std::move(o.read_);
            file_ = std::exchange(o.file_, nullptr);
            fileSize_ = std::exchange(o.fileSize_, 0);
            memory_ = std::move(o.memory_);
        }
        return *this;
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The first `size` bytes of `file`: mapped, or read into memory where the file is small or
    // cannot be mapped (see remapFile). Throws BoxError when it can be neither.
    static Image ofFile(const File& file, std::uint64_t size) {
        Image out;
        out.fileSize_ = size;
        out.remapFile(file);
        return out;
    }

    const std::uint8_t* at(std::uint64_t offset) const {
        return offset < fileSize_ ? file_ + offset : memory_.data() + (offset - fileSize_);
    }
    std::uint64_t size() const { return fileSize_ + memory_.size(); }

    // The frames behind the file part; appending to it appends to the image.
    Bytes& memory() { return memory_; }
    const Bytes& memory() const { return memory_; }
    // Cuts the image to `n` bytes, which must not reach into the file part.
    void truncate(std::uint64_t n) { memory_.truncate(static_cast<std::size_t>(n - fileSize_)); }
    void release() {
        unmapFile();
        fileSize_ = 0;
        memory_.release();
    }

    // Lets go of the file part before the file is truncated or replaced; the memory part stays.
    // Until remapFile(), the file part must not be read.
    void unmapFile() {
        view_.unmap();
        read_.release();
        file_ = nullptr;
    }
    // Files below this are read rather than mapped: a mapping costs calls and page tables of its
    // own, which a file of a few pages does not repay (and a read copy keeps a sanitizer's exact
    // bounds on what the frame reader reads).
    static constexpr std::uint64_t kMapFrom = std::uint64_t{128} << 10;

    // Takes the file part again from `file`, which must still hold those bytes: mapped, or read
    // where it is small or mapping fails (a file system that cannot map, such as some network
    // shares). Throws BoxError when it can do neither; the image is then as after unmapFile().
    void remapFile(const File& file) {
        unmapFile();
        if (fileSize_ == 0) return;
        if (fileSize_ >= kMapFrom) {
            try {
                view_ = MappedView::map(file, fileSize_);
                file_ = view_.data();
                return;
            } catch (const std::exception&) {
            }
        }
        read_.resizeUninitialised(static_cast<std::size_t>(fileSize_));
        try {
            file.readAt(0, read_.data(), static_cast<std::size_t>(fileSize_));
        } catch (...) {
            read_.release();
            throw;
        }
        file_ = read_.data();
    }

private:
    MappedView view_;
    Bytes read_;                          // the file part, where it could not be mapped
    const std::uint8_t* file_ = nullptr;  // the file part: view_ or read_
    std::uint64_t fileSize_ = 0;
    Bytes memory_;
};

}  // namespace boxstore::detail
