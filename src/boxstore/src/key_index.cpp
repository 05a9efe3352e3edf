#include "key_index.h"

#include <algorithm>
#include <iterator>

#include "utf8.h"

namespace boxstore::detail {

KeyIndex::Probe KeyIndex::probeOf(const Key& key) {
    if (key.isInt()) return Probe{key.asInt(), true, {}};
    return Probe{orderPrefix(key.asText()), false, key.asText()};
}

std::string_view KeyIndex::textOf(const Item& item) const {
    if (item.textLength <= 8) {
        return {reinterpret_cast<const char*>(&item.head), item.textLength};
    }
    return {reinterpret_cast<const char*>(image_->data() + item.entry.offset + kTextKeyOffset),
            item.textLength};
}

Key KeyIndex::keyOf(const Item& item) const {
    if (item.isInt) return Key(static_cast<std::uint32_t>(item.prefix));
    return Key(std::string(textOf(item)));
}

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
        if (compare(p, blocks_[mid].back()) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

std::size_t KeyIndex::lowerBound(const Block& block, const Probe& p) const {
    std::size_t lo = 0, hi = block.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(p, block[mid]) > 0) {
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
    const Block& block = blocks_[b];
    const std::size_t i = lowerBound(block, p);
    if (i == block.size() || compare(p, block[i]) != 0) return nullptr;
    return &block[i].entry;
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
    Block& block = blocks_[b];
    const std::size_t i = lowerBound(block, p);
    if (i < block.size() && compare(p, block[i]) == 0) {
        const Entry old = block[i].entry;
        block[i].entry = entry;
        return old;
    }
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(i), item);
    ++size_;
    if (block.size() > kMax) {
        Block upper(block.begin() + kMax / 2, block.end());
        block.erase(block.begin() + kMax / 2, block.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    }
    return std::nullopt;
}

std::optional<Entry> KeyIndex::erase(const Key& key) {
    const Probe p = probeOf(key);
    const std::size_t b = blockFor(p);
    if (b == blocks_.size()) return std::nullopt;
    Block& block = blocks_[b];
    const std::size_t i = lowerBound(block, p);
    if (i == block.size() || compare(p, block[i]) != 0) return std::nullopt;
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
        left.insert(left.end(), blocks_[b].begin(), blocks_[b].end());
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    } else if (b + 1 < blocks_.size() && blocks_[b].size() + blocks_[b + 1].size() <= kMax) {
        Block& block = blocks_[b];
        block.insert(block.end(), blocks_[b + 1].begin(), blocks_[b + 1].end());
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    }
}

void KeyIndex::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
}

void KeyIndex::append(const Item& item) {
    if (blocks_.empty() || blocks_.back().size() >= kFill) {
        blocks_.emplace_back();
        blocks_.back().reserve(kFill);
    }
    blocks_.back().push_back(item);
    ++size_;
}

}  // namespace boxstore::detail
