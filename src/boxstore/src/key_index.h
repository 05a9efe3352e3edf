#pragma once
// The in-memory index of a box: its keys in key order, each with where its frame lies.
//
// Entries live in short sorted blocks, kept in key order: a lookup is a binary search over the
// blocks' last keys and then within one block. An entry does not hold its key as a Key: it
// holds the key's first 8 bytes twice (as an ordered number and as they are) and its length;
// longer text keys are read from the entry's frame in the box's image of the data file. Most
// comparisons are then one integer comparison, an entry takes 40 bytes, and opening a box fills
// the blocks straight from the sorted frames without building 100,000 strings.
//
// Blocks have a fixed capacity and are carved from chunks the index owns; opening a box takes
// one chunk for all its blocks (a large block, see large_memory.h), rather than a heap
// allocation per block in fresh pages. Freed blocks are reused; clear() returns the chunks.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "boxstore/key.h"
#include "image.h"

namespace boxstore::detail {

// Where an entry's frame lies in the data file (and in the box's image of it).
struct Entry {
    std::uint64_t offset;
    std::uint32_t length;
};

// The first 8 bytes of a text key as a big-endian number that orders like the key order. Lead
// bytes of characters above U+FFFF (F0..F4) are moved below those of U+E000..U+FFFF (EE, EF),
// as in UTF-16. Continuation bytes (80..BF) never reach that range, so mapping byte by byte is
// safe. Texts of at most 8 bytes with the same number differ only in trailing zero bytes.
inline std::uint64_t orderPrefix(std::string_view text) {
    std::uint64_t v = 0;
    const std::size_t n = text.size() < 8 ? text.size() : 8;
    for (std::size_t i = 0; i < 8; ++i) {
        std::uint64_t b = 0;
        if (i < n) {
            b = static_cast<unsigned char>(text[i]);
            if (b == 0xEE || b == 0xEF) {
                b += 5;  // to F3, F4
            } else if (b >= 0xF0) {
                b -= 2;  // to EE..F2
            }
        }
        v = (v << 8) | b;
    }
    return v;
}

// The first 8 bytes of a text as they are.
inline std::uint64_t headBytes(std::string_view text) {
    std::uint64_t v = 0;
    std::memcpy(&v, text.data(), text.size() < 8 ? text.size() : 8);
    return v;
}

// Offset of a text key's bytes within its frame: length field, key type, key length.
inline constexpr std::size_t kTextKeyOffset = 6;

class KeyIndex {
public:
    struct Item {
        std::uint64_t prefix;  // integer key, or orderPrefix of the text
        std::uint64_t head;    // headBytes of the text
        Entry entry;
        std::uint8_t textLength;
        bool isInt;
    };

    // `image` holds the frames the entries point at; it must outlive the index.
    explicit KeyIndex(const Image* image) : image_(image) {}
    // Points the index at another image holding the same frames at the same offsets (the bytes
    // it was built on, moved elsewhere).
    void rebind(const Image* image) { image_ = image; }
    KeyIndex(KeyIndex&& o) noexcept;
    KeyIndex& operator=(KeyIndex&& o) noexcept;
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;
    ~KeyIndex();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const Entry* find(const Key& key) const;
    // Sets the entry under the key; returns the entry it replaced, if any. The entry's frame
    // must already be in the image (a long key is read from it).
    std::optional<Entry> put(const Key& key, const Entry& entry);
    // Removes the key; returns its entry, if it was there.
    std::optional<Entry> erase(const Key& key);
    void clear();

    // Makes room for `items` appended ones (filling from sorted frames) in one chunk.
    void reserveForAppend(std::size_t items);
    // Appends an item whose key is greater than every key held (filling from sorted frames).
    void append(const Item& item);

    Key keyOf(const Item& item) const;

    // Visits every entry in key order with its key.
    template <typename F>
    void forEach(F&& visit) const {
        for (const Block* block : blocks_) {
            for (std::uint32_t i = 0; i < block->count; ++i) {
                visit(keyOf(block->items[i]), block->items[i].entry);
            }
        }
    }
    // Visits every entry in key order, open to change (the key stays).
    template <typename F>
    void forEachEntry(F&& visit) {
        for (Block* block : blocks_) {
            for (std::uint32_t i = 0; i < block->count; ++i) visit(block->items[i].entry);
        }
    }

private:
    // A key prepared for comparing with items.
    struct Probe {
        std::uint64_t prefix;
        bool isInt;
        std::string_view text;
    };
    // Blocks are filled to kFill when built in order and split when they pass kMax; a block
    // that shrinks below kMin is merged into a neighbour when they fit together.
    static constexpr std::size_t kFill = 96;
    static constexpr std::size_t kMax = 128;
    static constexpr std::size_t kMin = 16;
    struct Block {
        std::uint32_t count;
        Item items[kMax + 1];  // one over kMax: an insert comes before its split
        const Item& back() const { return items[count - 1]; }
    };
    struct Chunk {
        void* memory;
        std::size_t blocks;
    };

    static Probe probeOf(const Key& key);
    std::string_view textOf(const Item& item) const;
    // Negative, zero or positive as the probe sorts before, with or after the item.
    int compare(const Probe& p, const Item& item) const;
    // The first block whose last key is not less than the probe, or blocks_.size().
    std::size_t blockFor(const Probe& p) const;
    // Position of the first item of the block not less than the probe.
    std::size_t lowerBound(const Block& block, const Probe& p) const;
    void mergeIfSmall(std::size_t b);
    // An empty block: a freed one, or one from the last chunk, or from a new chunk of at least
    // `atLeast` blocks.
    Block* newBlock(std::size_t atLeast = 1);
    void dropBlock(Block* block);
    // Puts an empty block taken from newBlock() at position `at` of the blocks; when that fails
    // the block goes back to the free ones.
    void placeBlock(std::size_t at, Block* block);
    void addChunk(std::size_t blocks);
    void releaseChunks();

    const Image* image_;
    std::vector<Block*> blocks_;
    std::size_t size_ = 0;
    std::vector<Chunk> chunks_;
    std::size_t carved_ = 0;  // blocks taken from the last chunk so far
    std::vector<Block*> free_;
};

}  // namespace boxstore::detail
