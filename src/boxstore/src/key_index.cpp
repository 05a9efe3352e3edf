/*
 * Turns a key into a Probe, picks a block with blockFor and a slot in it with lowerBound; find,
 * put and erase all take this path. Block memory belongs to chunks_, while blocks_ and free_ hold
 * plain pointers into it, so a block changes hands by moving a pointer. The searches read the last
 * item of the blocks they probe, so put, erase and append leave no empty block in blocks_ when
 * they finish. Texts over 8 bytes are read through image_, which must hold their frames whenever
 * keys are compared or rebuilt.
 */
#include "key_index.h"

#include <algorithm>
#include <iterator>

#include "large_memory.h"
#include "utf8.h"

namespace boxstore::detail {

KeyIndex::KeyIndex(KeyIndex&& o) noexcept
    : image_(o.image_),
      blocks_(std::move(o.blocks_)),
      size_(o.size_),
      chunks_(std::move(o.chunks_)),
      carved_(o.carved_),
      free_(std::move(o.free_)) {
    // The moved-from index must forget its chunks, or both destructors would free them. It keeps
    // its image pointer and is left empty.
    o.blocks_.clear();
    o.chunks_.clear();
    o.free_.clear();
    o.size_ = o.carved_ = 0;
}

KeyIndex& KeyIndex::operator=(KeyIndex&& o) noexcept {
    if (this != &o) {
        // Chunk has no destructor, so this index's memory has to go back before chunks_ is
        // overwritten.
        releaseChunks();
        image_ = o.image_;
        blocks_ = std::move(o.blocks_);
        size_ = o.size_;
        chunks_ = std::move(o.chunks_);
        carved_ = o.carved_;
        free_ = std::move(o.free_);
        o.blocks_.clear();
        o.chunks_.clear();
        o.free_.clear();
        o.size_ = o.carved_ = 0;
    }
    return *this;
}

KeyIndex::~KeyIndex() { releaseChunks(); }

// Leaves blocks_ alone, whose pointers dangle afterwards: a caller that goes on using the index
// must clear or replace it.
void KeyIndex::releaseChunks() {
    for (const Chunk& c : chunks_) freeBlock(c.memory, c.blocks * sizeof(Block));
    chunks_.clear();
    free_.clear();
    carved_ = 0;
}

void KeyIndex::addChunk(std::size_t blocks) {
    // Chunks grow with the index, so that a box of a few entries keeps a small one.
    std::size_t grown = chunks_.empty() ? 2 : chunks_.back().blocks * 2;
    // Successive chunks hold at least 2, 4, 8 and so on up to 256 blocks; a larger request is met
    // in full.
    if (grown > 256) grown = 256;
    if (blocks < grown) blocks = grown;
    std::size_t total = blocks;
    for (const Chunk& c : chunks_) total += c.blocks;
    free_.reserve(total);  // room for every block: dropping one never allocates
    // Both reservations come before the allocation, so that nothing after it can throw and leak
    // the new memory.
    chunks_.reserve(chunks_.size() + 1);
    void* memory = allocateBlock(blocks * sizeof(Block));
    // What is left of the last chunk is not lost: it becomes free blocks.
    if (!chunks_.empty()) {
        Block* rest = static_cast<Block*>(chunks_.back().memory);
        for (std::size_t i = carved_; i < chunks_.back().blocks; ++i) free_.push_back(rest + i);
    }
    chunks_.push_back(Chunk{memory, blocks});
    carved_ = 0;
}

KeyIndex::Block* KeyIndex::newBlock(std::size_t atLeast) {
    Block* block = nullptr;
    if (!free_.empty()) {
        block = free_.back();
        free_.pop_back();
    } else {
        if (chunks_.empty() || carved_ == chunks_.back().blocks) addChunk(atLeast);
        block = static_cast<Block*>(chunks_.back().memory) + carved_++;
    }
    // A reused block still carries the count from its earlier use.
    block->count = 0;
    return block;
}

void KeyIndex::dropBlock(Block* block) { free_.push_back(block); }

void KeyIndex::placeBlock(std::size_t at, Block* block) {
    try {
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), block);
    } catch (...) {
        dropBlock(block);
        throw;
    }
}

// For a text key the probe only views the key's bytes, so the key must outlive it.
KeyIndex::Probe KeyIndex::probeOf(const Key& key) {
    if (key.isInt()) return Probe{key.asInt(), true, {}};
    return Probe{orderPrefix(key.asText()), false, key.asText()};
}

std::string_view KeyIndex::textOf(const Item& item) const {
    if (item.textLength <= 8) {
        // This view points into the item itself and goes stale once the item is shifted or
        // overwritten.
        return {reinterpret_cast<const char*>(&item.head), item.textLength};
    }
    return {reinterpret_cast<const char*>(image_->at(item.entry.offset) + kTextKeyOffset),
            item.textLength};
}

Key KeyIndex::keyOf(const Item& item) const {
    if (item.isInt) return Key(static_cast<std::uint32_t>(item.prefix));
    return Key(std::string(textOf(item)));
}

// Integer keys sort before text keys. With equal prefixes and both texts within 8 bytes, the
// shorter comes first: "a" sorts before "a" followed by a zero byte. If either is longer, the
// whole texts decide.
int KeyIndex::compare(const Probe& p, const Item& item) const {
    if (p.isInt != item.isInt) return p.isInt ? -1 : 1;
    if (p.prefix != item.prefix) return p.prefix < item.prefix ? -1 : 1;
    if (p.isInt) return 0;
    if (p.text.size() <= 8 && item.textLength <= 8) {
        return p.text.size() == item.textLength ? 0 : (p.text.size() < item.textLength ? -1 : 1);
    }
    return compareUtf16Order(p.text, textOf(item));
}

// Every block holds at least one item, so each has a last key to compare with.
std::size_t KeyIndex::blockFor(const Probe& p) const {
    std::size_t lo = 0, hi = blocks_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(p, blocks_[mid]->back()) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

std::size_t KeyIndex::lowerBound(const Block& block, const Probe& p) const {
    std::size_t lo = 0, hi = block.count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(p, block.items[mid]) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

const Entry* KeyIndex::find(const Key& key) const {
    const Probe p = probeOf(key);
    const std::size_t b = blockFor(p);
    if (b == blocks_.size()) return nullptr;
    const Block& block = *blocks_[b];
    const std::size_t i = lowerBound(block, p);
    if (i == block.count || compare(p, block.items[i]) != 0) return nullptr;
    // The pointer leads into the block, so a later put or erase can make it refer to another
    // entry.
    return &block.items[i].entry;
}

std::optional<Entry> KeyIndex::put(const Key& key, const Entry& entry) {
    const Probe p = probeOf(key);
    Item item{p.prefix, key.isInt() ? 0 : headBytes(p.text), entry,
              static_cast<std::uint8_t>(p.text.size()), p.isInt};
    if (blocks_.empty()) {
        append(item);
        return std::nullopt;
    }
    std::size_t b = blockFor(p);
    if (b == blocks_.size()) --b;  // beyond every key: the last block takes it
    Block& block = *blocks_[b];
    const std::size_t i = lowerBound(block, p);
    if (i < block.count && compare(p, block.items[i]) == 0) {
        const Entry old = block.items[i].entry;
        block.items[i].entry = entry;
        return old;
    }
    // A full block splits: the new block is taken and placed first, so that nothing can fail
    // once the item is in.
    Block* upper = nullptr;
    if (block.count == kMax) {
        // Inserting into blocks_ moves only pointers, so the reference to the full block stays
        // good. The new block is empty until the split below, and no search may run before then.
        upper = newBlock();
        placeBlock(b + 1, upper);
    }
    std::copy_backward(block.items + i, block.items + block.count, block.items + block.count + 1);
    block.items[i] = item;
    ++block.count;
    ++size_;
    if (upper) {
        // A full block of 128 holds 129 items after the insert: 64 stay and the upper 65 move to
        // the new block.
        constexpr std::uint32_t half = kMax / 2;
        std::copy(block.items + half, block.items + block.count, upper->items);
        upper->count = block.count - half;
        block.count = half;
    }
    return std::nullopt;
}

std::optional<Entry> KeyIndex::erase(const Key& key) {
    const Probe p = probeOf(key);
    const std::size_t b = blockFor(p);
    if (b == blocks_.size()) return std::nullopt;
    Block& block = *blocks_[b];
    const std::size_t i = lowerBound(block, p);
    if (i == block.count || compare(p, block.items[i]) != 0) return std::nullopt;
    const Entry old = block.items[i].entry;
    std::copy(block.items + i + 1, block.items + block.count, block.items + i);
    --block.count;
    --size_;
    if (block.count == 0) {
        // An emptied block must leave the list, since back() would index before its first item.
        dropBlock(&block);
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    } else if (block.count < kMin) {
        mergeIfSmall(b);
    }
    return old;
}

void KeyIndex::mergeIfSmall(std::size_t b) {
    // Merge into the left neighbour when both fit in one block, else the right one.
    const auto mergeInto = [this](std::size_t left) {
        Block& into = *blocks_[left];
        Block* from = blocks_[left + 1];
        // Every key in the left block is below those in the right, so appending keeps the order.
        std::copy(from->items, from->items + from->count, into.items + into.count);
        into.count += from->count;
        dropBlock(from);
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    };
    // A block of 15 joins a neighbour of 113, making 128, but not one of 114. If neither side has
    // room it stays small, which the searches tolerate.
    if (b > 0 && blocks_[b - 1]->count + blocks_[b]->count <= kMax) {
        mergeInto(b - 1);
    } else if (b + 1 < blocks_.size() && blocks_[b]->count + blocks_[b + 1]->count <= kMax) {
        mergeInto(b);
    }
}

void KeyIndex::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
    releaseChunks();
}

void KeyIndex::reserveForAppend(std::size_t items) {
    // Rounds up: 96 items need one block, 97 need two.
    const std::size_t blocks = (items + kFill - 1) / kFill;
    blocks_.reserve(blocks_.size() + blocks);
    const std::size_t available =
        free_.size() + (chunks_.empty() ? 0 : chunks_.back().blocks - carved_);
    // Asks for the full number rather than the shortfall, so the new chunk alone can hold them
    // all.
    if (blocks > available) addChunk(blocks);
}

void KeyIndex::append(const Item& item) {
    // Stopping at 96 leaves 32 free slots, so later inserts do not split the block at once. The
    // key order is not checked here; an item out of order would mislead the binary searches.
    if (blocks_.empty() || blocks_.back()->count >= kFill) placeBlock(blocks_.size(), newBlock());
    Block& block = *blocks_.back();
    block.items[block.count++] = item;
    ++size_;
}

}  // namespace boxstore::detail
