/*
 * Remembers the values the server has confirmed, by record and member, and writes them back over a
 * box that a download has just refilled. Notes and downloads draw their numbers from one rising
 * counter, so comparing two numbers tells which came first. A download takes its number before its
 * request leaves, replaces the box's records, then calls layOver() with that number. The map and
 * the counter are shared without a lock, so callers must stay on one thread.
 */
#include "api/confirmed_changes.h"

#include <boxstore/box.h>
#include <boxstore/key.h>
#include <boxstore/value.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "models/db.h"

namespace {

using boxstore::Box;
using boxstore::Key;
using boxstore::Value;

struct Change {
    std::string value;
    std::uint64_t ticket;
};

// The box's handle slot, the record key, then the member: a later change of the same member
// replaces an earlier one.
using Changes = std::map<std::pair<boxstore::Box**, std::string>, std::map<std::string, Change>>;

Changes& changes() {
    static Changes kept;
    return kept;
}

std::uint64_t& lastTicket() {
    static std::uint64_t ticket = 0;
    return ticket;
}

// All fields of one call share a ticket, so a grade and rank noted together expire at the same
// download.
void note(Box** slot, const QString& key, std::vector<std::pair<std::string, std::string>> fields) {
    const std::uint64_t ticket = ++lastTicket();
    auto& members = changes()[{slot, key.toStdString()}];
    for (auto& [member, value] : fields) members[member] = Change{std::move(value), ticket};
}

// Changes are filed under the handle's address, not the box's, so they still match after a handle
// is given another box. Null for a box that none of the four handles holds.
Box** slotOf(Box* box) {
    for (Box** slot : {&DB::program, &DB::students, &DB::programList, &DB::campus})
        if (*slot == box) return slot;
    return nullptr;
}

}  // namespace

void noteConfirmedResult(const QString& participationId, const QString& grade,
                         const QString& rank) {
    note(&DB::programList, participationId,
         {{"grade", grade.toStdString()}, {"rank", rank.toStdString()}});
}

void noteConfirmedFlag(const QString& programId, const QString& member, bool value) {
    note(&DB::program, programId, {{member.toStdString(), value ? "1" : "0"}});
}

namespace confirmed {

// Draws a new number, so no note can share it. With a note at 4, a download at 5 and a note at 6,
// layOver(box, 5) forgets the first and writes the second.
std::uint64_t downloadTicket() { return ++lastTicket(); }

// Returns the number of records rewritten, not of members. Changes laid over stay kept until a
// download with a higher ticket settles them; until then a repeated call writes only what differs.
int layOver(Box* box, std::uint64_t ticket) {
    Box** slot = box ? slotOf(box) : nullptr;
    if (!slot) return 0;
    std::vector<std::pair<Key, Value>> updates;
    std::vector<Changes::iterator> settled;
    for (auto it = changes().begin(); it != changes().end(); ++it) {
        if (it->first.first != slot) continue;
        auto& members = it->second;
        std::erase_if(members, [ticket](const auto& m) { return m.second.ticket < ticket; });
        if (members.empty()) {
            // Erasing here would invalidate the iterator the loop still has to advance; a map
            // erase leaves the other collected iterators valid.
            settled.push_back(it);
            continue;
        }
        const Key key(it->first.second);
        const std::optional<Value> record = box->get(key);
        // A record the reply no longer has stays gone: the change belonged to it.
        if (!record || !record->isMap()) continue;
        Value::Map map = record->asMap();  // a copy: a stored record is never changed in place
        bool changed = false;
        for (const auto& entry : members) {
            const std::string& member = entry.first;
            const Value wanted(entry.second.value);
            auto field = std::find_if(map.begin(), map.end(), [&member](const auto& kv) {
                return kv.first.isText() && kv.first.asText() == member;
            });
            if (field == map.end()) {
                map.emplace_back(Value(member), wanted);
                changed = true;
            } else if (field->second != wanted) {
                field->second = wanted;
                changed = true;
            }
        }
        if (changed) updates.emplace_back(key, Value::map(std::move(map)));
    }
    for (auto it : settled) changes().erase(it);
    if (updates.empty()) return 0;
    // Counted before the move below gives the vector away.
    const int count = int(updates.size());
    box->putAll(std::move(updates));
    return count;
}

// Counts members, not records: a result noted with grade and rank adds 2.
int keptCount(Box* box) {
    Box** slot = box ? slotOf(box) : nullptr;
    int n = 0;
    for (const auto& [key, members] : changes())
        if (key.first == slot) n += int(members.size());
    return n;
}

}  // namespace confirmed
