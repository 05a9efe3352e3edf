#pragma once
// One open box: its live entries in memory, in key order, backed by an append-only data file.
//
// Every call is synchronous. The in-memory change and the change notification come first; the
// file write happens before the call returns. A write that fails is undone in memory (listeners
// are told again) and reported as BoxError; the data file is left as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "boxstore/key.h"
#include "boxstore/value.h"

namespace boxstore {

struct BoxEvent {
    Key key;
    bool deleted;  // true when the key was removed, false when it was put
};

class Box {
public:
    using Listener = std::function<void(std::span<const BoxEvent>)>;
    using ListenerId = std::uint64_t;

    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    ~Box();

    const std::string& name() const;  // lower-cased

    std::optional<Value> get(const Key& key) const;
    Value get(const Key& key, const Value& fallback) const;
    bool contains(const Key& key) const;
    std::size_t count() const;
    std::vector<Key> keys() const;      // key order
    std::vector<Value> values() const;  // key order
    // Visits every entry in key order without copying the whole box.
    void forEach(const std::function<void(const Key&, const Value&)>& visit) const;

    // Puts apply in memory, notify, then append one buffer holding one frame per entry.
    // Keys the file format cannot hold are refused before anything changes.
    void put(const Key& key, Value value);
    void putAll(std::vector<std::pair<Key, Value>> entries);
    void remove(const Key& key);
    // Removes every entry (listeners told once per removed key) and truncates the data file.
    void clear();
    // Removes every entry in memory like clear(), but leaves the data file as it was until the
    // next write, which then replaces the whole file in one step (new file flushed, renamed over
    // the old one) with the live entries. A crash in between leaves the old content on disk.
    void clearDeferred();
    // Rewrites the data file with only the live frames.
    void compact();
    void close();

    std::size_t deletedCount() const;  // dead frames in the data file
    std::uint64_t fileSize() const;

    ListenerId listen(Listener listener);
    void unlisten(ListenerId id);

private:
    friend class Store;
    struct Impl;
    explicit Box(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace boxstore
