/*
 * Opens a student's view through viewItem, passing the name along.
 */
#include "view/teams/student_dialog.h"

#include "components/common/view_item.h"
#include "view/students/single_view.h"

DialogOverlay* openStudentView(const StudentObj& student) {
    return viewItem(new SingleStudentView(student), student.name);
}
