#include "http/refill_diff.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <unordered_set>

namespace http {

namespace {

using boxstore::Box;
using boxstore::Key;
using boxstore::Kind;
using boxstore::Value;

// What the listener of one box keeps between refills.
struct Watch {
    std::weak_ptr<int> alive;  // expires with the listener, that is with the box
    std::shared_ptr<const Fingerprints> records;
    std::unordered_map<std::string, std::uint64_t> written;
    std::uint64_t writes = 0;
    bool ours = false;  // the refill itself is writing: not a change since the base
};

std::unordered_map<const Box*, Watch>& watches() {
    static std::unordered_map<const Box*, Watch> w;
    return w;
}

// The watch of `box`, listening from now on when it did not (or the box it was for has gone).
Watch& watchOf(Box* box) {
    Watch& w = watches()[box];
    if (!w.alive.expired()) return w;
    w = Watch{};
    auto token = std::make_shared<int>(0);
    w.alive = token;
    box->listen([box, token](std::span<const boxstore::BoxEvent> events) {
        Watch& watch = watches()[box];
        if (watch.ours) return;
        for (const boxstore::BoxEvent& e : events) {
            if (e.wholeBox) {
                // Anything may have changed: the next refill compares nothing.
                watch.records.reset();
                watch.written.clear();
                return;
            }
            if (!e.key.isInt()) watch.written[e.key.asText()] = ++watch.writes;
        }
    });
    return w;
}

// FNV-1a over the bytes, then mixed into the running hash.
std::uint64_t mix(std::uint64_t h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t hashInto(std::uint64_t h, const Value& v) {
    const auto kind = static_cast<std::uint8_t>(v.kind());
    h = mix(h, &kind, 1);
    switch (v.kind()) {
        case Kind::Null:
            return h;
        case Kind::Int: {
            const std::int64_t i = v.asInt();
            return mix(h, &i, sizeof i);
        }
        case Kind::Double: {
            const double d = v.asDouble();
            return mix(h, &d, sizeof d);
        }
        case Kind::Bool: {
            const char b = v.asBool() ? 1 : 0;
            return mix(h, &b, 1);
        }
        case Kind::Text:
        case Kind::BigInt: {
            const std::string& t = v.asText();
            const std::uint64_t n = t.size();
            return mix(mix(h, &n, sizeof n), t.data(), t.size());
        }
        case Kind::List: {
            const std::uint64_t n = v.asList().size();
            h = mix(h, &n, sizeof n);
            for (const Value& e : v.asList()) h = hashInto(h, e);
            return h;
        }
        case Kind::Map: {
            const std::uint64_t n = v.asMap().size();
            h = mix(h, &n, sizeof n);
            for (const auto& [k, e] : v.asMap()) h = hashInto(hashInto(h, k), e);
            return h;
        }
        default: {
            // Kinds the JSON reader never makes: never taken for unchanged.
            static std::atomic<std::uint64_t> unique{0};
            const std::uint64_t u = ++unique;
            return mix(h, &u, sizeof u);
        }
    }
}

}  // namespace

std::uint64_t fingerprint(const Value& value) { return hashInto(0xcbf29ce484222325ULL, value); }

std::shared_ptr<const RefillBase> takeBase(Box* box) {
    if (!box) return nullptr;
    const Watch& w = watchOf(box);
    if (!w.records) return nullptr;
    auto base = std::make_shared<RefillBase>();
    base->records = w.records;
    base->written = w.written;
    base->lastWrite = w.writes;
    return base;
}

Comparison::Comparison(std::shared_ptr<const RefillBase> base)
    : base_(std::move(base)), seen_(std::make_shared<Fingerprints>()) {}

void Comparison::restart() {
    seen_->clear();
    changed_.clear();
    tooMany_ = false;
}

void Comparison::add(const Key& key, const Value& record) {
    if (key.isInt()) {
        // The downloads key every record by a text; an integer key is never compared.
        tooMany_ = true;
        changed_.clear();
        return;
    }
    const std::string& k = key.asText();
    const std::uint64_t h = fingerprint(record);
    (*seen_)[k] = h;
    if (!base_ || tooMany_) return;
    const auto it = base_->records->find(k);
    const bool same = it != base_->records->end() && it->second == h && !base_->written.contains(k);
    if (same) {
        changed_.erase(k);  // an earlier item of the same key is replaced by this one
        return;
    }
    changed_.insert_or_assign(k, record);
    if (changed_.size() >= kMostChanged) {
        tooMany_ = true;
        changed_.clear();
    }
}

Comparison::Outcome Comparison::finish() {
    Outcome out;
    out.next = seen_;
    if (!base_ || tooMany_) return out;
    out.baseWrite = base_->lastWrite;
    for (const auto& [k, h] : *base_->records)
        if (!seen_->contains(k)) out.removed.emplace_back(k);
    // A record written here that the server does not hold goes, as a whole refill would drop it.
    for (const auto& [k, n] : base_->written)
        if (!seen_->contains(k) && !base_->records->contains(k)) out.removed.emplace_back(k);
    if (out.removed.size() + changed_.size() >= kMostChanged) {
        out.removed.clear();
        return out;
    }
    out.whole = false;
    out.changed.reserve(changed_.size());
    for (auto& [k, v] : changed_) out.changed.emplace_back(Key(k), std::move(v));
    changed_.clear();
    return out;
}

// Runs `write`, the refill's own writes to the watched box, without the watch taking them for
// changes since the base. A write that fails leaves the watch comparing nothing next time.
template <typename Write>
void writeAsRefill(Watch& w, Write&& write) {
    w.ours = true;
    try {
        write();
    } catch (...) {
        w.ours = false;
        w.records.reset();
        w.written.clear();
        throw;
    }
    w.ours = false;
}

int applyDiff(Box* box, Comparison::Outcome& outcome) {
    Watch& w = watchOf(box);
    std::vector<std::pair<Key, Value>> puts;
    std::vector<Key> removes;
    for (auto& [key, record] : outcome.changed) {
        const std::optional<Value> now = box->get(key);
        if (!now || !(*now == record)) puts.emplace_back(key, std::move(record));
    }
    for (const Key& key : outcome.removed)
        if (box->contains(key)) removes.push_back(key);
    writeAsRefill(w, [&] {
        if (!puts.empty()) box->putAll(puts);
        for (const Key& key : removes) box->remove(key);
    });
    w.records = outcome.next;
    // What was written before the reply arrived is now either the reply's record or equal to it;
    // only later writes still differ from the base.
    std::erase_if(w.written, [&](const auto& e) { return e.second <= outcome.baseWrite; });
    for (const auto& [key, record] : puts) w.written.erase(key.asText());
    for (const Key& key : removes) w.written.erase(key.asText());
    return int(puts.size() + removes.size());
}

void wholeRefill(Box* box, std::shared_ptr<const Fingerprints> next,
                 const std::function<void()>& replace) {
    Watch& w = watchOf(box);
    writeAsRefill(w, replace);
    w.records = std::move(next);
    w.written.clear();
}

}  // namespace http
