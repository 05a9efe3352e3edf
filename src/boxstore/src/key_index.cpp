#include "key_index.h"

#include <algorithm>
#include <iterator>

namespace boxstore::detail {

namespace {

// Position of the first item whose key is not less than `key`.
std::size_t lowerBound(const std::vector<KeyIndex::Item>& block, const Key& key) {
    std::size_t lo = 0, hi = block.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (keyLess(block[mid].key, key)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

std::size_t KeyIndex::blockFor(const Key& key) const {
    std::size_t lo = 0, hi = blocks_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (keyLess(blocks_[mid].back().key, key)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Every block holds at least one item, so each has a last key to compare with.
const Entry* KeyIndex::find(const Key& key) const {
    const std::size_t b = blockFor(key);
    if (b == blocks_.size()) return nullptr;
    const Block& block = blocks_[b];
    const std::size_t i = lowerBound(block, key);
    if (i == block.size() || !(block[i].key == key)) return nullptr;
    return &block[i].entry;
}

std::optional<Entry> KeyIndex::put(const Key& key, const Entry& entry) {
    if (blocks_.empty()) {
        append(key, entry);
        return std::nullopt;
    }
    std::size_t b = blockFor(key);
    if (b == blocks_.size()) --b;  // beyond every key: the last block takes it
    Block& block = blocks_[b];
    const std::size_t i = lowerBound(block, key);
    if (i < block.size() && block[i].key == key) {
        const Entry old = block[i].entry;
        block[i].entry = entry;
        return old;
    }
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(i), Item{key, entry});
    ++size_;
    if (block.size() > kMax) {
        Block upper(std::make_move_iterator(block.begin() + kMax / 2),
                    std::make_move_iterator(block.end()));
        block.erase(block.begin() + kMax / 2, block.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    }
    return std::nullopt;
}

std::optional<Entry> KeyIndex::erase(const Key& key) {
    const std::size_t b = blockFor(key);
    if (b == blocks_.size()) return std::nullopt;
    Block& block = blocks_[b];
    const std::size_t i = lowerBound(block, key);
    if (i == block.size() || !(block[i].key == key)) return std::nullopt;
    const Entry old = block[i].entry;
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(i));
    --size_;
    if (block.empty()) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    } else if (block.size() < kMin) {
        mergeIfSmall(b);
    }
    return old;
}

void KeyIndex::mergeIfSmall(std::size_t b) {
    // Merge into the left neighbour when both fit in one block, else the right one.
    if (b > 0 && blocks_[b - 1].size() + blocks_[b].size() <= kMax) {
        Block& left = blocks_[b - 1];
        std::move(blocks_[b].begin(), blocks_[b].end(), std::back_inserter(left));
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    } else if (b + 1 < blocks_.size() && blocks_[b].size() + blocks_[b + 1].size() <= kMax) {
        Block& block = blocks_[b];
        std::move(blocks_[b + 1].begin(), blocks_[b + 1].end(), std::back_inserter(block));
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    }
}

void KeyIndex::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
}

void KeyIndex::append(Key key, const Entry& entry) {
    if (blocks_.empty() || blocks_.back().size() >= kFill) {
        blocks_.emplace_back();
        blocks_.back().reserve(kFill);
    }
    blocks_.back().push_back(Item{std::move(key), entry});
    ++size_;
}

}  // namespace boxstore::detail
