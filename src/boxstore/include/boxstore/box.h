#pragma once
// One open box: its live entries in memory, in key order, backed by an append-only data file.
//
// Every call is synchronous. The in-memory change and the change notification come first; the
// file write happens before the call returns. A write that fails is undone in memory (listeners
// are told again) and reported as BoxError; the data file is left as it was. When that write was
// to replace the file after clearDeferred(), the clear is undone as well: the box holds again
// what its data file holds.
//
// Listeners run inside the call that changed the box, once per operation, with one event per
// changed or removed key (a putAll naming a key twice gives it two events), except replaceAll,
// which gives one event for the whole box (BoxEvent::wholeBox). They may read the box but not
// change it: a write from a listener throws BoxError. A listener's exception does not stop the
// operation; the first one is rethrown to the caller once the operation is done.
//
// Memory: the box reads its data file where it lies, mapped read-only from the page cache as it
// was at open (small files are read into memory instead), keeps the frames it writes afterwards
// in memory beside it, and decodes a value each time it is read (get, values, forEach); so an
// open box costs little more than its file, and opening one copies nothing. Values handed out
// share nothing with the box. The mapping is let go of before the box replaces or truncates its
// file (compaction, refills, clear). The file must not be cut shorter by anyone else while the
// box is open: the lock keeps other stores away, and a program that truncated it anyway would
// make reads of the lost part fail hard rather than throw.
//
// Writes after close() throw BoxError; reads then see an empty box. Destroying an open box
// releases it like close(), except that a clearDeferred() not yet followed by a write is dropped:
// the old content stays on disk, as after a crash.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "boxstore/entry_batch.h"
#include "boxstore/key.h"
#include "boxstore/text_fields.h"
#include "boxstore/value.h"

namespace boxstore {

struct BoxEvent {
    Key key;
    bool deleted;  // true when the key was removed, false when it was put
    // The one event of a replaceAll: any entry may have been put, changed or removed, so a
    // listener reads the box again as a whole; `key` and `deleted` mean nothing then. Telling
    // a refill of 100,000 records key by key would cost more than reading the box again.
    bool wholeBox = false;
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
    // Visits every entry in key order, as forEach, with only the named fields of its value, read
    // straight from the box's bytes without building a Value: each field answers as Value::find
    // on the decoded value would (repeated names in a map: the first one counts; entries under
    // keys that are not texts never match; nested maps are not searched). A value that is not a
    // map is visited with isMap false. The texts point into the box's own bytes and are valid
    // only during that call of `visit`, which must not change the box. Every value in a box was
    // checked when it was read from the file or written, so like forEach this read does not fail
    // on a value's bytes (one that could not be read would throw BoxError, as get does).
    void forEachTextFields(std::span<const std::string_view> names,
                           const std::function<void(const Key&, const TextFields&)>& visit) const;
    // The named fields of the one value under `key`, read in place as forEachTextFields reads
    // them, handed to `visit` (same lifetime rules); false, without a visit, when the key is not
    // in the box. For readers that need a few fields of a few records (a name by its id).
    bool readTextFields(const Key& key, std::span<const std::string_view> names,
                        const std::function<void(const TextFields&)>& visit) const;

    // Puts apply in memory, notify, then append one buffer holding one frame per entry.
    // Keys the file format cannot hold (texts over 255 UTF-8 bytes or not valid UTF-8) are
    // refused with BoxError before anything changes.
    void put(const Key& key, Value value);
    void putAll(std::vector<std::pair<Key, Value>> entries);
    // putAll of the batch's entries in the order they were added, with the same file bytes,
    // events and failure handling, without values to encode: the batch's frames are written as
    // they are (taken over without a copy when the box's bytes are empty, as after
    // clearDeferred()). The batch is empty afterwards, whatever the outcome. Takes an rvalue
    // only; a template so that putAll({}) still means an empty list of entries.
    template <typename Batch, std::enable_if_t<std::is_same_v<Batch, EntryBatch>, int> = 0>
    void putAll(Batch&& batch) {
        putBatch(std::move(batch));
    }
    // Replaces the whole content of the box with the batch's entries in one step: readers see
    // the old entries until the call and the new ones after it, never an empty box in between.
    // In memory first, then listeners told once (one BoxEvent::wholeBox event), then the data
    // file is replaced by the batch's frames in one step (new file flushed, renamed over the old
    // one), so that a crash at any moment leaves either the old or the new content on disk.
    // A batch written ahead for this box (EntryBatch::writeAhead) is that new file already: the
    // call only renames it into place. If the write fails (BoxError), the box holds its old
    // content again, listeners are told of the change back (one wholeBox event), and the data
    // file is as it was. The batch is empty afterwards, whatever the outcome; writes after the
    // call go to the new file, behind the batch's frames.
    template <typename Batch, std::enable_if_t<std::is_same_v<Batch, EntryBatch>, int> = 0>
    void replaceAll(Batch&& batch) {
        replaceWithBatch(std::move(batch));
    }
    // Appends a deletion frame; a key that is not in the box changes nothing and writes nothing.
    void remove(const Key& key);
    // Removes every entry (listeners told once per removed key) and truncates the data file.
    void clear();
    // Removes every entry in memory like clear(), but leaves the data file as it was until the
    // next write, which then replaces the whole file in one step (new file flushed, renamed over
    // the old one) with the live entries. A crash in between leaves the old content on disk. If
    // that write fails (BoxError), the box reads the old content back from the data file and
    // listeners are told of every entry that came back; only when the file cannot be read then
    // does the box stay empty, with the clear still pending for the next write.
    void clearDeferred();
    // Rewrites the data file with only the live frames (copied unchanged, in file order) through
    // the compaction file, which is flushed and renamed over the data file. Also runs by itself
    // after a write once more than 60 frames are dead and they outnumber 15% of the live
    // entries (or there are no live entries).
    void compact();
    // Writes a pending clearDeferred(), closes the files and deletes the lock file. The store
    // opens the same handle again on its next open() of this name.
    void close();

    std::size_t deletedCount() const;  // dead frames in the data file
    std::uint64_t fileSize() const;

    // A new path for EntryBatch::writeAhead of a batch meant for replaceAll of this box: a file
    // beside the data file, named for this box and this call (name.N.cellan), which the next
    // open of the box deletes when it is left over (the process ended before the replace).
    // Each call gives another name; nothing is created.
    std::string refillPath() const;

    ListenerId listen(Listener listener);
    void unlisten(ListenerId id);

private:
    void putBatch(EntryBatch&& batch);
    void replaceWithBatch(EntryBatch&& batch);
    friend class Store;
    struct Impl;
    explicit Box(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace boxstore
