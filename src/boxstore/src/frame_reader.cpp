#include "frame_reader.h"

#include <algorithm>

#include "boxstore/error.h"
#include "utf8.h"

namespace boxstore::detail {

int compareRawKeys(const RawKey& a, const RawKey& b) {
    if (a.isInt != b.isInt) return a.isInt ? -1 : 1;
    if (a.isInt) return a.intKey < b.intKey ? -1 : (a.intKey > b.intKey ? 1 : 0);
    return compareUtf16Order(a.text, b.text);
}

namespace {

struct Parsed {
    RawKey key;
    std::uint64_t offset;
    std::uint32_t length;
    bool deletion;
};

bool rawLess(const Parsed& a, const Parsed& b) {
    // Frames of one key stay in file order (stable sort), so the last one wins.
    return compareRawKeys(a.key, b.key) < 0;
}

}  // namespace

Replay replayFrames(const std::uint8_t* data, std::size_t size) {
    Replay out;
    std::vector<Parsed> parsed;
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        if (left < 4) break;
        const std::uint32_t length = readU32(data + pos);
        if (length < 8 || length - 4 > left - 4) break;
        const std::uint8_t* frame = data + pos;
        if (crc32(frame, length - 4) != readU32(frame + length - 4)) break;

        const std::size_t body = length - 8;  // bytes between the length field and the checksum
        std::size_t keyBytes = 0;
        RawKey key = readKey(frame + 4, body, &keyBytes);
        const bool deletion = keyBytes == body;
        if (!deletion) validateValue(frame + 4 + keyBytes, body - keyBytes);
        parsed.push_back(Parsed{key, pos, length, deletion});
        ++out.frames;
        pos += length;
    }
    out.validEnd = pos;
    if (pos < size) out.damageAt = pos;

    // Files are often written in key order already; sorting is then skipped.
    if (!std::is_sorted(parsed.begin(), parsed.end(), rawLess)) {
        std::stable_sort(parsed.begin(), parsed.end(), rawLess);
    }

    out.live.reserve(parsed.size());
    std::size_t i = 0;
    while (i < parsed.size()) {
        std::size_t j = i;
        bool live = false;
        const Parsed* last = nullptr;
        // Replay the frames of one key in file order: each one that replaces or removes a live
        // entry leaves a dead frame behind.
        for (; j < parsed.size() && compareRawKeys(parsed[j].key, parsed[i].key) == 0; ++j) {
            if (live) ++out.deleted;
            live = !parsed[j].deletion;
            last = &parsed[j];
        }
        if (live) out.live.push_back(LiveFrame{last->key, last->offset, last->length});
        i = j;
    }
    return out;
}

}  // namespace boxstore::detail
