#pragma once
// Changes the server has confirmed, kept so that a download whose request left before the
// confirmation does not undo them.
//
// A download's reply shows the server as it was when the request arrived. A result stored by the
// result entry, or a flag the server answered "success" for, while that reply was on its way is
// missing from it: refilling the box with the reply as it came would show the office the old
// value until the next download. So each download takes a ticket when its request leaves, each
// confirmed change takes one when it is confirmed, and when a refill is written every change of
// that box confirmed after the download's ticket is laid over the refilled records again (only
// its own members, and only where the record does not hold them already: a change the reply
// carries is not laid twice). A change confirmed before the ticket of a stored refill is
// forgotten: that reply carries it, or what the server holds since.
//
// Everything here lives on the event-loop thread; nothing is kept across restarts (the first
// download of a run leaves after every change of the runs before it).

#include <QString>
#include <cstdint>

namespace boxstore {
class Box;
}

// The result of participation `participationId` (its "grade" and "rank" stored values), stored
// locally after the server accepted it.
void noteConfirmedResult(const QString& participationId, const QString& grade, const QString& rank);
// A program flag ("resultDeclared" or "resultAnnounced", "1" or "0") the server answered
// "success" for.
void noteConfirmedFlag(const QString& programId, const QString& member, bool value);

namespace confirmed {

// The ticket of a download whose request leaves now.
std::uint64_t downloadTicket();

// After the refill of `box` (a DB handle's box) from the download of `ticket` has been written:
// lays the changes of that box confirmed after the ticket over its records, in one write, and
// forgets the ones confirmed before it. Returns the number of records changed. Throws what the
// box throws when the write fails (the changes are kept then).
int layOver(boxstore::Box* box, std::uint64_t ticket);

// The members kept for laying over the next refill of `box`.
int keptCount(boxstore::Box* box);

}  // namespace confirmed
