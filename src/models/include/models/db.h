#pragma once
// The holder of the five box handles that start-up opens and every screen reads. The handles are
// set once at start-up (tests set their own) and never replaced during a run.

#include <boxstore/box.h>

// The boxes start-up opens, in order, as the application spells them ("mainBox" is opened and not
// kept). The store lower-cases them for its file names and Box::name().
inline constexpr const char* kBoxNames[] = {"mainBox",        "programBox", "studentsBox",
                                            "programListBox", "campusBox",  "rankPointBox"};

struct DB {
    static boxstore::Box* program;      // "programBox": program records by "id"
    static boxstore::Box* students;     // "studentsBox": student records by "id"
    static boxstore::Box* programList;  // "programListBox": participation records by "id"
    static boxstore::Box* campus;       // "campusBox": team records by "campusId"
    static boxstore::Box* rankPoint;    // "rankPointBox": point settings by point key
};
