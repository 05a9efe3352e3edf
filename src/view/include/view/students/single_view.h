#pragma once
// The student view shown in the detail dialog (viewItem(new SingleStudentView(student),
// student.name)): the student's section and team, then the programs the student takes part in.
// It is computed afresh once per event-loop turn after any change of the participations, programs,
// students or teams (buildFollowing).

#include <boxstore/box.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "models/records.h"

// One line of a label and its value, side by side ("Section: JUNIOR"). The label part is the label
// followed by ": " when the label has at least 2 characters, and nothing otherwise; it is drawn in
// the primary colour. The value part is the value, or "Unknown" when the value is empty.
// Object names: "singleItemLabel", "singleItemValue".
QWidget* singleItem(const QString& label, const QString& value);

// One program of a student as the view lists it.
struct StudentProgram {
    QString name;         // "Unknown" when the program box holds no record for it
    QString id;           // the participation's "programid"
    bool shared = false;  // another program has the same name and section (programsSharingName)
    QString result;       // what stands recorded: resultText(grade, rank), "A+, 1"; may be empty
};

// The programs of every participation whose "studentid" is `studentId`, in the order of
// `participations` and whatever the rank, listed by the ranked index held over that box
// (RankedIndex::heldOver), else found in one pass over it; each name comes from
// `programs` under the participation's "programid", "Unknown" when there is none, and each result
// from the participation's grade and rank.
std::vector<StudentProgram> studentPrograms(const boxstore::Box& participations,
                                            const boxstore::Box& programs,
                                            const QString& studentId);

// "Section" in capitals and "Team" (the team's name, its campusId in capitals when the team box
// does not know it), the heading "Program List" and one line per program of the student (a label
// with its icon, then the name, its id tag and " · " with the grade and rank in the secondary
// colour, object name "studentProgramName"), or the grey "No programs found" (object name
// "noPrograms"). Reads DB::programList, DB::program, DB::students and DB::campus.
class SingleStudentView : public QWidget {
    Q_OBJECT
public:
    explicit SingleStudentView(const StudentObj& student, QWidget* parent = nullptr);

    const StudentObj& student() const { return student_; }

private:
    void build();

    StudentObj student_;
};
