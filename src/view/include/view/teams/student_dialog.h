#pragma once
// Opens a student's view (the student's section, team and programs) in the detail dialog, titled
// with the student's name, over whatever is open: the team's view or a list screen.

#include "models/records.h"

class DialogOverlay;

DialogOverlay* openStudentView(const StudentObj& student);
