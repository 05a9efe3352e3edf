#pragma once
// Entries gathered for one Box::putAll, encoded as they are added.
//
// A batch keeps only the frames a put would append to the data file, not the values: a refill of
// 100,000 records can be gathered record by record while the records themselves are dropped,
// and costs about what the records will take in the box's file. Box::putAll(EntryBatch&&) then
// writes those very bytes, so a batch gives the same file, the same entries and the same change
// events as putAll of the same entries in the same order.

#include <cstddef>
#include <memory>
#include <string>

#include "boxstore/key.h"
#include "boxstore/value.h"

namespace boxstore {

class Box;

class EntryBatch {
public:
    EntryBatch();
    ~EntryBatch();
    EntryBatch(EntryBatch&& other) noexcept;
    EntryBatch& operator=(EntryBatch&& other) noexcept;
    EntryBatch(const EntryBatch&) = delete;
    EntryBatch& operator=(const EntryBatch&) = delete;

    // Encodes the entry's frame at once; the value is not kept. A key named again is put again
    // (the later value wins, as in putAll). Throws BoxError, leaving the batch as it was, for a
    // key the file format cannot hold (see Box::put) or a value too large for a frame.
    void add(const Key& key, const Value& value);

    // Makes room for frames of `bytes` bytes in all. A good guess spares moving the frames
    // gathered so far each time they outgrow their room (frames take a little more than the
    // same records as JSON text); a wrong one costs nothing else.
    void reserve(std::size_t bytes);

    // Builds now, on the calling thread, the key index that Box::replaceAll of this batch needs,
    // so that the replace itself does not: a worker that gathered the batch can spare the
    // event loop that work. Adding to or clearing the batch afterwards drops the index.
    void indexKeys();

    // Writes the batch's frames, as replaceAll will have them in the data file, into a new file
    // at `path` (from Box::refillPath() of the box to be refilled) and flushes it to disk, on
    // the calling thread: a worker that gathered the batch spares the event loop the write and
    // the flush, and the replace then only renames the file into place. Throws BoxError when the
    // file cannot be written (nothing is left behind then; replaceAll writes the data file
    // itself, as for a batch never written ahead). Adding to or clearing the batch afterwards,
    // or destroying it unused, deletes the file. Call it after indexKeys(), if at all.
    void writeAhead(const std::string& path);

    std::size_t size() const;  // entries added
    bool empty() const { return size() == 0; }
    std::size_t byteSize() const;  // bytes of their frames
    // Drops every entry and frees their bytes.
    void clear();

private:
    friend class Box;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace boxstore
