#pragma once
// The download of one box's records and the refill that replaces the box's content with them.
//
// Refill contract:
// - The box is touched only when the reply passed every check (status 200, text, JSON object,
//   success test, "data" an array); every failure before that leaves box and file as they were.
// - The records are gathered while the reply is parsed, each as soon as it is complete, into a
//   boxstore::EntryBatch (their encoded frames); no record is held as a value beyond its own
//   parse, and the reply's body is let go before the refill.
// - The box keeps its old records during the wait, so that screens never show it empty; after
//   the wait, one Box::replaceAll() of the batch swaps in the new records and replaces the file
//   in one step, so that a process that dies before or during it reopens with the old records.
// - A refill whose write fails (a full disk, a file another program holds) leaves the box with
//   its old records and is reported: one line on standard output and a red message bar saying
//   that the download could not be stored.
// - Each refill of a box takes a new generation number; a refill whose number is no longer the
//   box's latest when its wait ends does nothing. Overlapping downloads of one box therefore
//   leave exactly the records of the reply that arrived last.
// - `done` runs once the reply has been examined and, on success, the refill scheduled.

#include <boxstore/box.h>

#include <functional>

namespace http {

struct Endpoint {
    const char* path;          // relative to the API base URL
    bool sendKey;              // append "?api=" and the key
    const char* statusMember;  // member holding the success word
    const char* statusValue;   // the exact success word
    const char* keyMember;     // member whose value keys each record
    boxstore::Box** box;       // the DB handle of the box to refill
    const char* boxName;       // the box's name as the application spells it ("programBox")
    int refillDelayMs;         // wait between the reply and the refill; 0 refills at once
};

void download(const Endpoint& endpoint, std::function<void()> done);

}  // namespace http
