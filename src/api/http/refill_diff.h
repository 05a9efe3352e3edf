#pragma once
// What a download's reply changes in its box, so that a refill writes only those records: a
// reply that changes nothing writes nothing, and one that changes a few records puts those few
// instead of rewriting the whole file (the participations of a large fest are a 17 MB file, and
// they are downloaded again before every result the office sends).
//
// The base of a box is what its last refill left in it: a fingerprint of each record the server
// sent, plus the keys written since by anyone else (the result entry, the outbox, the confirmed
// changes laid over a refill, a clear), each with the number of its latest write. The base is
// kept in memory by a listener on the box, from the first refill of the box in this run on; a
// box without a base (the first download of a run, a box replaced by another handle, a whole-box
// change from outside) is refilled whole, as before.
//
// - takeBase() on the event loop, when the reply has arrived: an immutable copy for the worker.
// - On the worker, a Comparison is fed every record of the reply in order (add()) and finished:
//   it gives the fingerprints of the reply (the next base) and, when the reply changes fewer than
//   kMostChanged records against the base, those records and the keys the reply no longer holds.
//   A key written since the base is always among the records to compare again on the event loop.
// - applyDiff() on the event loop puts the changed records (skipping written keys whose record
//   already equals the reply's) and removes the dropped keys, then makes the reply the base.
//   replaceAll() of a whole refill goes through wholeRefill() so the base follows it too.

#include <boxstore/box.h>
#include <boxstore/key.h>
#include <boxstore/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace http {

// A 64-bit fingerprint of a record as the JSON reader builds it (maps, lists, texts, numbers,
// booleans, null); equal records give equal fingerprints.
std::uint64_t fingerprint(const boxstore::Value& value);

using Fingerprints = std::unordered_map<std::string, std::uint64_t>;  // text key -> fingerprint

struct RefillBase {
    std::shared_ptr<const Fingerprints> records;
    std::unordered_map<std::string, std::uint64_t> written;  // key -> write number
    std::uint64_t lastWrite = 0;  // the write number when the base was taken
};

// The base of `box` for a reply that arrives now; null when the box has none.
std::shared_ptr<const RefillBase> takeBase(boxstore::Box* box);

class Comparison {
public:
    // A reply that changes this many records or more is refilled whole.
    static constexpr std::size_t kMostChanged = 2000;

    explicit Comparison(std::shared_ptr<const RefillBase> base);
    // One record of the reply, in array order; a key named again replaces the earlier one.
    void add(const boxstore::Key& key, const boxstore::Value& record);
    // Starts again (the reply named its array twice).
    void restart();

    struct Outcome {
        std::shared_ptr<const Fingerprints> next;  // the reply's fingerprints
        bool whole = true;  // refill the whole box (no base, or too many changes)
        std::vector<std::pair<boxstore::Key, boxstore::Value>> changed;
        std::vector<boxstore::Key> removed;
        std::uint64_t baseWrite = 0;  // the base's write number
    };
    Outcome finish();

private:
    std::shared_ptr<const RefillBase> base_;
    std::shared_ptr<Fingerprints> seen_;
    std::map<std::string, boxstore::Value> changed_;  // in key order, as they are put
    bool tooMany_ = false;
};

// Applies a comparison that is not whole to `box`: returns the number of records put or
// removed. Throws what the box throws (the base is dropped then, so the next refill is whole).
int applyDiff(boxstore::Box* box, Comparison::Outcome& outcome);

// Runs `replace` (the whole refill of `box`) and makes `next` its base.
void wholeRefill(boxstore::Box* box, std::shared_ptr<const Fingerprints> next,
                 const std::function<void()>& replace);

}  // namespace http
