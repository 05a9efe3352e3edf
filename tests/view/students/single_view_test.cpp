// The student view: section and team, the student's programs from the participation box
// whatever their rank, "Unknown" for a program that is not in the program box, "No programs
// found"; and the label-and-value line.

#include "view/students/single_view.h"

#include <QLabel>

#include "components/common/theme.h"
#include "fest_fixture.h"

namespace {

using namespace fixture;

QStringList programLines(const QWidget& view) {
    QStringList names;
    for (const QLabel* l : view.findChildren<QLabel*>("studentProgramName")) names << l->text();
    return names;
}

QString valueOf(const QWidget& view, int line) {
    const auto items = view.findChildren<QWidget*>("singleItem");
    return items.value(line) ? items[line]->findChild<QLabel*>("singleItemValue")->text()
                             : QString();
}

using StudentView = FestWindow;

}  // namespace

TEST_F(StudentView, ListsEveryParticipationOfTheStudentInBoxOrderWhateverItsRank) {
    putProgram("p1", "Elocution");
    putProgram("p2", "Poetry Recitation");
    putStudent("s1", "Anand", "subjunior", "tc12");
    putStudent("s2", "Joan");
    putParticipation("1", "s1", "p2", "1");    // ranked
    putParticipation("2", "s2", "p1", "2");    // someone else's
    putParticipation("3", "s1", "p1", "0");    // no rank
    putParticipation("4", "s1", "p404", "3");  // program not in the box
    DB::programList->put("5", record({{"id", "5"}, {"studentid", "s1"}}));  // no programid
    DB::programList->put("6", record({{"id", "6"},
                                      {"studentid", "s1"},
                                      {"programid", "p1"},
                                      {"grade", "aplus"},
                                      {"rank", "2"}}));

    // Each program with what stands recorded for the student in it.
    const SingleStudentView view(*readRecord<StudentObj>(*DB::students, "s1"));
    EXPECT_EQ(programLines(view),
              QStringList({"Poetry Recitation · no grade, 1", "Elocution", "Unknown · no grade, 3",
                           "Unknown", "Elocution · A+, 2"}));
    EXPECT_FALSE(view.findChild<QLabel*>("noPrograms"));
    EXPECT_EQ(view.findChild<QLabel*>("programListHeading")->text(), "Program List");
    EXPECT_EQ(valueOf(view, 0), "SUBJUNIOR");
    // The team's key in capitals while the team box does not know it, then the team's name.
    EXPECT_EQ(valueOf(view, 1), "TC12");
    DB::campus->put("tc12", record({{"id", "12"}, {"campusId", "tc12"}, {"name", "كلية النور 2"}}));
    const SingleStudentView again(*readRecord<StudentObj>(*DB::students, "s1"));
    EXPECT_EQ(valueOf(again, 1), "كلية النور 2");
}

TEST_F(StudentView, AStudentWithoutParticipationsAndWithoutSectionOrTeam) {
    putProgram("p1", "Elocution");
    putStudent("s1", "Anand");
    putStudent("s9", "Nobody", "", "");
    putParticipation("1", "s1", "p1", "1");
    // A participation whose student id is not a text matches no student.
    DB::programList->put(
        "2", boxstore::Value::map({{boxstore::Value("studentid"), boxstore::Value::integer(9)}}));

    const SingleStudentView view(*readRecord<StudentObj>(*DB::students, "s9"));
    EXPECT_TRUE(programLines(view).isEmpty());
    const auto* none = view.findChild<QLabel*>("noPrograms");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "No programs found");
    EXPECT_EQ(valueOf(view, 0), "Unknown");
    EXPECT_EQ(valueOf(view, 1), "Unknown");
}

TEST(SingleItem, LabelPartAndValuePart) {
    const struct {
        const char* label;
        const char* value;
        const char* labelPart;
        const char* valuePart;
    } cases[] = {
        {"Section", "JUNIOR", "Section: ", "JUNIOR"},
        {"ab", "x", "ab: ", "x"},  // two characters: the shortest label shown
        {"T", "TC12", "", "TC12"},
        {"", "TC12", "", "TC12"},
        {"Team", "", "Team: ", "Unknown"},
        {"T", "", "", "Unknown"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> line(singleItem(c.label, c.value));
        SCOPED_TRACE(std::string(c.label) + "/" + c.value);
        EXPECT_EQ(line->findChild<QLabel*>("singleItemLabel")->text(), c.labelPart);
        EXPECT_EQ(line->findChild<QLabel*>("singleItemValue")->text(), c.valuePart);
    }
    std::unique_ptr<QWidget> line(singleItem("Section", "JUNIOR"));
    EXPECT_EQ(line->findChild<QLabel*>("singleItemLabel")->palette().color(QPalette::WindowText),
              theme::primary);
}
