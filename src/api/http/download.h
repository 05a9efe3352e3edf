#pragma once
// The download of one box's records and the refill that replaces the box's content with them.
//
// Refill contract:
// - The reply's body is decoded, parsed and turned into the batch of records on a worker thread,
//   so that a reply of 100,000 records never stops the window; the examination's outcome comes
//   back to the event loop, where everything else happens (reports, the box, the screens).
// - The box is touched only when the reply passed every check (status 200, text, JSON object,
//   success test, "data" an array); every failure before that leaves box and file as they were,
//   is reported (one line on standard output, a red message bar naming the data) and is kept by
//   DownloadStatus until a later download of the same data is stored.
// - The records are gathered while the reply is parsed, each as soon as it is complete, into a
//   boxstore::EntryBatch (their encoded frames); no record is held as a value beyond its own
//   parse, and the reply's body is let go before the refill. Only records the screens can read
//   are stored: an item whose key member is not a text (missing, null, a number, an object …)
//   or is longer than a box key may be (255 bytes), or that does not read as its kind
//   (models/records.h), is left out, and their number is reported with one of them as an
//   example. A numeric id (7) is refused like any other id that is not a text, here as on every
//   screen: the record could be stored under "7", but no screen could read it.
// - A reply that would empty a box holding records (no items, or none that can be read) is
//   held: the box keeps its records and DownloadStatus keeps the notice until the office
//   replaces them or a later download is stored.
// - The worker also writes the batch's frames ahead into a new file beside the box's data file
//   and flushes it (EntryBatch::writeAhead), so that the refill on the event loop only renames it
//   into place; when that file cannot be written, the refill writes the data file itself.
// - The box keeps its old records during the wait, so that screens never show it empty; after
//   the wait, one Box::replaceAll() of the batch swaps in the new records and replaces the file
//   in one step, so that a process that dies before or during it reopens with the old records.
//   Writes made to the box before the refill are replaced with the rest; writes after it are
//   appended to the new file.
//   Changes the server confirmed after the request left are then laid over the new records
//   (api/confirmed_changes.h), in the same event-loop turn.
// - A refill whose write fails (a full disk, a file another program holds) leaves the box with
//   its old records and is reported: one line on standard output and a red message bar saying
//   that the download could not be stored.
// - Each refill of a box takes a new generation number; a refill whose number is no longer the
//   box's latest when its wait ends does nothing. Overlapping downloads of one box therefore
//   leave exactly the records of the reply that arrived last.
// - `done` runs on the event loop once the reply has been examined and, on success, the refill
//   scheduled (for participations: written).

#include <boxstore/box.h>

#include <functional>

#include "api/download_status.h"
#include "models/records.h"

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
    FestData data;             // what the dashboard and the messages call it
    RecordKind kind;           // what each record must read as to be stored
};

void download(const Endpoint& endpoint, std::function<void()> done);

}  // namespace http
