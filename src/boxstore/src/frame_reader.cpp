#include "frame_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "boxstore/error.h"
#include "key_index.h"
#include "utf8.h"

namespace boxstore::detail {

namespace {

// Key order, then file order.
struct FrameLess {
    const std::uint8_t* file;
    bool operator()(const FrameRef& a, const FrameRef& b) const {
        if (a.isInt != b.isInt) return a.isInt;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (!a.isInt) {
            // Same first 8 bytes: texts of at most 8 bytes differ only in trailing zero bytes.
            if (a.textLength <= 8 && b.textLength <= 8) {
                if (a.textLength != b.textLength) return a.textLength < b.textLength;
            } else {
                const int c = compareUtf16Order(a.text(file), b.text(file));
                if (c != 0) return c < 0;
            }
        }
        return a.offset < b.offset;
    }
};

struct BlockFree {
    std::size_t bytes;
    void operator()(void* p) const { freeBlock(p, bytes); }
};

// A merge sort over the runs already in order. Files are mostly written in runs of ascending
// keys (a download in id order is one run per number of digits), which this sorts in a few
// passes; a file in random order costs about what any merge sort does.
void sortByKey(FrameRefs& v, const FrameLess& less) {
    std::vector<std::size_t> bounds{0};  // starts of the runs, then the end
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (less(v[i], v[i - 1])) bounds.push_back(i);
    }
    bounds.push_back(v.size());
    if (bounds.size() <= 2) return;
    // FrameRef is trivial: the buffer needs no initialising.
    const std::size_t bufferBytes = v.size() * sizeof(FrameRef);
    const std::unique_ptr<void, BlockFree> buffer(allocateBlock(bufferBytes),
                                                  BlockFree{bufferBytes});
    FrameRef* from = v.data();
    FrameRef* to = static_cast<FrameRef*>(buffer.get());
    while (bounds.size() > 2) {
        std::vector<std::size_t> merged{0};
        for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
            const std::size_t a = bounds[r], b = bounds[r + 1];
            const std::size_t c = r + 2 < bounds.size() ? bounds[r + 2] : b;
            std::merge(from + a, from + b, from + b, from + c, to + a, less);
            merged.push_back(c);
        }
        bounds = std::move(merged);
        std::swap(from, to);
    }
    if (from != v.data()) std::copy(from, from + v.size(), v.data());
}

bool sameKey(const FrameRef& a, const FrameRef& b, const std::uint8_t* file) {
    if (a.isInt != b.isInt || a.prefix != b.prefix) return false;
    if (a.isInt) return true;
    if (a.textLength != b.textLength) return false;
    return a.textLength <= 8 || a.text(file) == b.text(file);
}

}  // namespace

Key FrameRef::makeKey(const std::uint8_t* file) const {
    if (isInt) return Key(static_cast<std::uint32_t>(prefix));
    if (textLength <= 8) return Key(std::string(reinterpret_cast<const char*>(&head), textLength));
    return Key(std::string(text(file)));
}

FrameScanner::FrameScanner(const std::uint8_t* data, std::size_t expectedSize) : data_(data) {
    parsed_.reserve(expectedSize / 128 + 16);
}

void FrameScanner::scan(std::size_t available, bool final) {
    std::size_t pos = pos_;
    while (!stopped_ && pos < available) {
        const std::size_t left = available - pos;
        if (left < 4) break;
        const std::uint32_t length = readU32(data_ + pos);
        if (length < 8) {
            stopped_ = true;
            break;
        }
        if (length - 4 > left - 4) break;  // not all here yet, or torn if this is the end
        const std::uint8_t* frame = data_ + pos;
        if (crc32(frame, length - 4) != readU32(frame + length - 4)) {
            stopped_ = true;
            break;
        }
        const std::size_t body = length - 8;  // bytes between the length field and the checksum
        std::size_t keyBytes = 0;
        const RawKey key = readKey(frame + 4, body, &keyBytes);
        const bool deletion = keyBytes == body;
        if (!deletion) validateValue(frame + 4 + keyBytes, body - keyBytes);
        FrameRef ref;
        ref.offset = pos;
        ref.length = length;
        ref.isInt = key.isInt;
        ref.deletion = deletion;
        if (key.isInt) {
            ref.prefix = key.intKey;
            ref.head = 0;
            ref.textLength = 0;
        } else {
            ref.prefix = orderPrefix(key.text);
            ref.head = headBytes(key.text);
            ref.textLength = static_cast<std::uint8_t>(key.text.size());
        }
        parsed_.push_back(ref);
        pos += length;
    }
    pos_ = pos;
    if (final) stopped_ = true;
}

Replay FrameScanner::finish(std::size_t size) {
    scan(size, true);
    Replay out;
    FrameRefs& frames = parsed_;
    out.frames = frames.size();
    out.validEnd = pos_;
    if (pos_ < size) out.damageAt = pos_;

    // Frames of one key end up side by side in file order (offsets break ties), so the last
    // one wins.
    sortByKey(frames, FrameLess{data_});

    // Replay the frames of each key in file order, keeping the live ones in place: each frame
    // that replaces or removes a live entry leaves a dead frame behind.
    std::size_t kept = 0;
    std::size_t i = 0;
    while (i < frames.size()) {
        std::size_t j = i;
        bool live = false;
        for (; j < frames.size() && sameKey(frames[j], frames[i], data_); ++j) {
            if (live) ++out.deleted;
            live = !frames[j].deletion;
        }
        if (live) frames[kept++] = frames[j - 1];
        i = j;
    }
    frames.resize(kept);
    out.live = std::move(frames);
    return out;
}

Replay replayFrames(const std::uint8_t* data, std::size_t size) {
    FrameScanner scanner(data, size);
    return scanner.finish(size);
}

}  // namespace boxstore::detail
