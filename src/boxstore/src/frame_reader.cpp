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

namespace {

// Key order only, for finding a key among the live frames.
struct KeyLess {
    const std::uint8_t* file;
    bool operator()(const FrameRef& a, const FrameRef& b) const {
        if (a.isInt != b.isInt) return a.isInt;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (a.isInt) return false;
        if (a.textLength <= 8 && b.textLength <= 8) return a.textLength < b.textLength;
        return compareUtf16Order(a.text(file), b.text(file)) < 0;
    }
};

FrameRef refOf(std::uint64_t offset, std::uint32_t length, const RawKey& key, bool deletion) {
    FrameRef ref;
    ref.offset = offset;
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
    return ref;
}

// Whether the frame at pos, where the previous one ended, is whole and its checksum holds.
bool wholeFrameAt(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    if (size - pos < 4) return false;
    const std::uint32_t length = readU32(data + pos);
    if (length < 8 || length > size - pos) return false;
    return crc32(data + pos, length - 4) == readU32(data + pos + length - 4);
}

// Whether a readable frame whose length and checksum hold may start at pos: the test of a
// resynchronising reader. The cheap checks of the length and key header come before the
// checksum.
bool validFrameAt(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    if (size - pos < 10) return false;  // length, key type, empty text key, checksum
    const std::uint32_t length = readU32(data + pos);
    if (length < 10 || length > size - pos) return false;
    const std::uint8_t type = data[pos + 4];
    if (type == kIntKey) {
        if (length < 13) return false;
    } else if (type == kTextKey) {
        if (std::size_t{10} + data[pos + 5] > length) return false;
    } else {
        return false;
    }
    return crc32(data + pos, length - 4) == readU32(data + pos + length - 4);
}

// At most this many damaged frames are looked into for the key they changed; damage past them
// counts as bytes of unknown content.
constexpr std::size_t kMaxTold = 64;

}  // namespace

Replay replayFrames(const std::uint8_t* data, std::size_t size, ReadOptions options) {
    Replay out;
    FrameRefs frames;
    frames.reserve(size / 128 + 16);
    std::vector<FrameRef> told;  // damaged frames whose length held and whose key could be read

    // Looks into damaged bytes [from, to) for frames whose length field holds, one after the
    // other, and the key each changed: the bytes they fill are told apart, the rest is unknown.
    auto tellApart = [&](std::size_t from, std::size_t to) {
        std::size_t pos = from;
        while (to - pos >= 10 && told.size() < kMaxTold) {
            const std::uint32_t length = readU32(data + pos);
            if (length < 10 || length > to - pos) break;
            std::size_t keyBytes = 0;
            try {
                const RawKey key = readKey(data + pos + 4, length - 8, &keyBytes);
                told.push_back(refOf(pos, length, key, keyBytes == length - 8));
            } catch (const BoxError&) {
                break;
            }
            pos += length;
        }
        out.unknownBytes += to - pos;
    };
    auto damage = [&](std::size_t from, std::size_t to, bool unreadable) {
        if (!out.damageAt) out.damageAt = from;
        if (!unreadable && !out.damaged.empty() && !out.damaged.back().unreadable &&
            out.damaged.back().offset + out.damaged.back().length == from) {
            out.damaged.back().length += to - from;
        } else {
            out.damaged.push_back(DamagedRange{from, to - from, unreadable});
        }
        tellApart(from, to);
    };

    std::size_t pos = 0;
    while (pos < size) {
        if (!wholeFrameAt(data, size, pos)) {
            // Shorter than any frame, torn, or a checksum that does not hold: damage.
            if (!options.resync) {
                damage(pos, size, false);
                break;
            }
            std::size_t next = pos + 1;
            while (next < size && !validFrameAt(data, size, next)) ++next;
            damage(pos, next, false);
            pos = next;
            continue;
        }
        const std::uint32_t length = readU32(data + pos);
        const std::uint8_t* frame = data + pos;
        const std::size_t body = length - 8;  // bytes between the length field and the checksum
        std::size_t keyBytes = 0;
        RawKey key{};
        bool deletion = false;
        try {
            key = readKey(frame + 4, body, &keyBytes);
            deletion = keyBytes == body;
            if (!deletion) validateValue(frame + 4 + keyBytes, body - keyBytes);
        } catch (const BoxError& e) {
            if (!options.skipUnreadable) throw BoxUnreadable(e.what(), pos);
            if (out.firstUnreadable.empty()) out.firstUnreadable = e.what();
            damage(pos, pos + length, true);
            pos += length;
            continue;
        }
        frames.push_back(refOf(pos, length, key, deletion));
        pos += length;
    }
    out.frames = frames.size();

    // A damaged frame whose key a later valid frame changed again lost nothing.
    std::vector<FrameRef> unresolved;
    for (const FrameRef& t : told) {
        const bool later = std::any_of(frames.begin(), frames.end(), [&](const FrameRef& f) {
            return f.offset > t.offset && sameKey(f, t, data);
        });
        if (!later) unresolved.push_back(t);
    }

    // Frames of one key end up side by side in file order (offsets break ties), so the last
    // one wins.
    sortByKey(frames, FrameLess{data});

    // Replay the frames of each key in file order, keeping the live ones in place: each frame
    // that replaces or removes a live entry leaves a dead frame behind.
    std::size_t kept = 0;
    std::size_t i = 0;
    while (i < frames.size()) {
        std::size_t j = i;
        bool live = false;
        for (; j < frames.size() && sameKey(frames[j], frames[i], data); ++j) {
            if (live) ++out.deleted;
            live = !frames[j].deletion;
        }
        if (live) frames[kept++] = frames[j - 1];
        i = j;
    }
    frames.resize(kept);

    for (const FrameRef& t : unresolved) {
        const auto at = std::lower_bound(frames.begin(), frames.end(), t, KeyLess{data});
        const bool isLive = at != frames.end() && sameKey(*at, t, data);
        if (isLive) {
            ++out.stale;  // back with an earlier value, or back after its deletion
        } else if (!t.deletion) {
            ++out.lost;
        }
    }
    out.live = std::move(frames);
    return out;
}

}  // namespace boxstore::detail
