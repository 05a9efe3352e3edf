#pragma once
// The holder of the five box handles that start-up opens and every screen reads. The handles are
// set once at start-up (tests set their own) and never replaced during a run.

#include <boxstore/box.h>

struct DB {
    static boxstore::Box* program;      // "programBox": program records by "id"
    static boxstore::Box* students;     // "studentsBox": student records by "id"
    static boxstore::Box* programList;  // "programListBox": participation records by "id"
    static boxstore::Box* campus;       // "campusBox": team records by "campusId"
    static boxstore::Box* rankPoint;    // "rankPointBox": point settings by point key
};
