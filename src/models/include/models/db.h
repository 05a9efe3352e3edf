#pragma once
// The holder of the box handles that start-up opens and every screen reads. The handles are
// set once at start-up (tests set their own) and never replaced during a run.

#include <boxstore/box.h>
#include <boxstore/recovery.h>

#include <string_view>

// The boxes start-up opens, in order, as the application spells them ("mainBox" is opened and not
// kept). The store lower-cases them for its file names and Box::name().
// "outboxBox", "announcementLogBox", the two certificate boxes and the result history come last:
// they were added after the first six, whose order stays as it was.
inline constexpr const char* kBoxNames[] = {"mainBox",
                                            "programBox",
                                            "studentsBox",
                                            "programListBox",
                                            "campusBox",
                                            "rankPointBox",
                                            "outboxBox",
                                            "announcementLogBox",
                                            "certificateLayoutBox",
                                            "certificateNumberBox",
                                            "resultHistoryBox"};

// Whether the downloads refill the box (programs, students, teams, participations): what damage
// takes from it the next download brings back. Names compare without regard to case.
bool isRefilledBox(std::string_view name);

// How the box is opened at start-up (and by every tool that reads the data folder as the
// application does): a box the downloads refill is cut at its first damage and, when it cannot be
// read, set aside and opened empty for the downloads to fill; every other box, which only this
// computer holds (the point table, the outbox, the announcement log, the certificate boxes and
// any later one), is recovered past the damage and salvaged when it cannot be read. What is
// removed is kept beside the box either way (boxstore/recovery.h).
boxstore::OpenOptions boxOpenOptions(std::string_view name);

struct DB {
    static boxstore::Box* program;      // "programBox": program records by "id"
    static boxstore::Box* students;     // "studentsBox": student records by "id"
    static boxstore::Box* programList;  // "programListBox": participation records by "id"
    static boxstore::Box* campus;       // "campusBox": team records by "campusId"
    static boxstore::Box* rankPoint;    // "rankPointBox": point settings by point key
    static boxstore::Box* outbox;       // "outboxBox": flag changes not yet on the server
    // "announcementLogBox": the order in which this application saw results announced
    static boxstore::Box* announcementLog;
    // "certificateLayoutBox": the certificate layout, one entry (functions/certificates/layout.h)
    static boxstore::Box* certificateLayout;
    // "certificateNumberBox": certificate numbers and when each was printed (numbers.h)
    static boxstore::Box* certificateNumbers;
    // "resultHistoryBox": every result and flag this desk sent (functions/result_history.h)
    static boxstore::Box* history;
};
