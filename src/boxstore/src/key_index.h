#pragma once
// The in-memory index of a box: its keys in key order, each with where its frame lies.
//
// Entries live in short sorted blocks, kept in key order: a lookup is a binary search over the
// blocks' last keys and then within one block. Opening a box fills the blocks straight from the
// sorted frames, which is much cheaper than building a tree node by node, and the entries of a
// block sit together in memory, which suits listing them in order.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "boxstore/key.h"
#include "utf8.h"

namespace boxstore::detail {

// Where an entry's frame lies in the data file (and in the in-memory copy of it).
struct Entry {
    std::uint64_t offset;
    std::uint32_t length;
};

inline bool keyLess(const Key& a, const Key& b) {
    if (a.isInt() != b.isInt()) return a.isInt();
    if (a.isInt()) return a.asInt() < b.asInt();
    return compareUtf16Order(a.asText(), b.asText()) < 0;
}

class KeyIndex {
public:
    struct Item {
        Key key;
        Entry entry;
    };

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const Entry* find(const Key& key) const;
    // Sets the entry under the key; returns the entry it replaced, if any.
    std::optional<Entry> put(const Key& key, const Entry& entry);
    // Removes the key; returns its entry, if it was there.
    std::optional<Entry> erase(const Key& key);
    void clear();

    // Appends an item whose key is greater than every key held (filling from sorted frames).
    void append(Key key, const Entry& entry);

    // Visits every item in key order.
    template <typename F>
    void forEach(F&& visit) const {
        for (const auto& block : blocks_) {
            for (const Item& item : block) visit(item.key, item.entry);
        }
    }
    // Visits every item in key order with its entry open to change (not its key).
    template <typename F>
    void forEachEntry(F&& visit) {
        for (auto& block : blocks_) {
            for (Item& item : block) visit(item.entry);
        }
    }

private:
    using Block = std::vector<Item>;
    // Blocks are filled to kFill when built in order and split when they pass kMax; a block
    // that shrinks below kMin is merged into a neighbour when they fit together.
    static constexpr std::size_t kFill = 64;
    static constexpr std::size_t kMax = 128;
    static constexpr std::size_t kMin = 16;

    // The first block whose last key is not less than `key`, or blocks_.size().
    std::size_t blockFor(const Key& key) const;
    void mergeIfSmall(std::size_t b);

    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

}  // namespace boxstore::detail
