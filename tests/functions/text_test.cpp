// The text functions: section labels, capitalising, shortening, name lookup and the joining of
// the texts that name someone.

#include "functions/text.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "models/records.h"

// Checks the exact results of the text helpers. Labels, capitalising and shortening run as input
// and expected pairs, while name lookup runs on a real box in a temporary directory, filled afresh
// for each test. Lookups have two kinds of failure: a key that is absent or matches no record
// gives "Unknown", but a record that is there without a text name raises RecordError.
// getNameOrUnknown turns that error into "Unknown" and one printed note.
TEST(GetSection, MapsTheFiveCodesExactly) {
    const std::pair<const char*, const char*> cases[] = {
        {"minor", "Minor"},     {"premier", "Premier"},    {"subjunior", "Sub Junior"},
        {"junior", "Junior"},   {"senior", "Senior"},      {"", "Unknown"},
        {"Minor", "Unknown"},   {"SENIOR", "Unknown"},     {"zz", "Unknown"},
        {" junior", "Unknown"}, {"sub junior", "Unknown"},
    };
    for (const auto& [code, label] : cases) EXPECT_EQ(getSection(code), label) << code;
}

TEST(Capitalize, UppercasesOnlyTheFirstCharacter) {
    // Uppercasing must follow Unicode and work on whole characters: 𐐨 takes two UTF-16 units, so
    // changing the first unit alone would not give 𐐀.
    const std::pair<QString, QString> cases[] = {
        {"a", "A"},
        {"Already", "Already"},
        {"subjunior", "Subjunior"},
        {"participant list", "Participant list"},
        {"", ""},
        {QString::fromUtf8("élan"), QString::fromUtf8("Élan")},
        {QString::fromUtf8("𐐨x"), QString::fromUtf8("𐐀x")},  // outside the basic plane
        {"1st", "1st"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(capitalize(in), out) << in.toStdString();
}

TEST(SmallSentence, CutsTextsLongerThanThirtyCodeUnits) {
    const QString thirty(30, QLatin1Char('a'));
    // 26 letters and 5 digits make 31 units, one over the limit; distinct characters show where
    // the cut falls.
    const QString thirtyOne = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(smallSentence(thirty), thirty);
    // The first 15 units stay and three dots follow, hence the size of 18 below.
    EXPECT_EQ(smallSentence(thirtyOne), QStringLiteral("abcdefghijklmno..."));
    EXPECT_EQ(smallSentence(thirtyOne).size(), 18);
    EXPECT_EQ(smallSentence(""), "");
    // Counted in UTF-16 code units: 15 characters outside the basic plane are 30 units.
    const QString wide = QString::fromUtf8("😀").repeated(15);
    ASSERT_EQ(wide.size(), 30);
    EXPECT_EQ(smallSentence(wide), wide);
    EXPECT_EQ(smallSentence(wide + "x").size(), 18);
}

class GetName : public testing::Test {
protected:
    // Declaration order matters: the store needs the directory's path, and reverse destruction
    // ends the store before the directory is removed.
    QTemporaryDir dir;
    boxstore::Store store{dir.path().toStdString()};
    boxstore::Box& box = store.open("studentsBox");

    void SetUp() override {
        using boxstore::Value;
        // One readable record, then three unreadable in different ways: no name, a number as name,
        // not a map.
        box.put("s1", Value::map({{Value("id"), Value("s1")}, {Value("name"), Value("Asha")}}));
        box.put("s2", Value::map({{Value("id"), Value("s2")}}));
        box.put("s3", Value::map({{Value("name"), Value::integer(3)}}));
        box.put("s4", Value("not a map"));
    }
};

TEST_F(GetName, ReadsTheNameOrUnknownForAbsentKeys) {
    EXPECT_EQ(getName(box, QStringLiteral("s1")), "Asha");
    EXPECT_EQ(getName(box, std::nullopt), "Unknown");
    EXPECT_EQ(getName(box, QStringLiteral("nobody")), "Unknown");

    // The key as a participation's field gives it.
    using boxstore::Value;
    const Value participation = Value::map({{Value("studentid"), Value("s1")},
                                            {Value("programid"), Value::integer(1)},
                                            {Value("campusId"), Value()}});
    EXPECT_EQ(getName(box, participation.find("studentid")), "Asha");
    EXPECT_EQ(getName(box, participation.find("campusId")), "Unknown");
    EXPECT_EQ(getName(box, participation.find("missing")), "Unknown");
    // The integer 1 is a key without a record here, so it counts as absent, not as an error.
    EXPECT_EQ(getName(box, participation.find("programid")), "Unknown");
}

TEST_F(GetName, RaisesForARecordWithoutATextName) {
    for (const char* key : {"s2", "s3", "s4"})
        EXPECT_THROW(getName(box, QString::fromLatin1(key)), RecordError) << key;
}

TEST_F(GetName, OrUnknownCarriesOnAndNotesTheRecordOnce) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(getNameOrUnknown(box, QStringLiteral("s3")), "Unknown");
    EXPECT_EQ(getNameOrUnknown(box, QStringLiteral("s3")), "Unknown");
    EXPECT_EQ(getNameOrUnknown(box, QStringLiteral("s1")), "Asha");
    const std::string out = testing::internal::GetCapturedStdout();
    // Two failed reads of s3 leave one line, and the good read of s1 adds none.
    EXPECT_EQ(out, "Skipped unreadable record in studentsBox under key \"s3\"\n");
}

// Programs told apart by their id: those whose name and section another program shares, text for
// text; a name alone, or a section alone, is not enough.
TEST(ProgramsSharingName, MarksEveryProgramOfASharedNameAndSection) {
    using boxstore::Value;
    QTemporaryDir dir;
    boxstore::Store store{dir.path().toStdString()};
    boxstore::Box& programs = store.open("programBox");
    const auto put = [&](const char* id, const char* name, const char* section) {
        programs.put(id, Value::map({{Value("id"), Value(id)},
                                     {Value("name"), Value(name)},
                                     {Value("section"), Value(section)}}));
    };
    EXPECT_TRUE(programsSharingName(programs).isEmpty());
    put("1", "Elocution Arabic", "minor");
    put("2", "Elocution Arabic", "junior");  // same name, another section
    put("3", "Quiz", "minor");
    EXPECT_TRUE(programsSharingName(programs).isEmpty());
    put("17", "elocution arabic", "minor");  // another text
    EXPECT_TRUE(programsSharingName(programs).isEmpty());
    EXPECT_TRUE(programsSharingName(programs, {"1", "17"}).isEmpty());
    put("40", "Elocution Arabic", "minor");
    put("41", "Elocution Arabic", "minor");
    programs.put("9",
                 Value::map({{Value("name"), Value("Quiz")}, {Value("section"), Value("minor")}}));
    EXPECT_EQ(programsSharingName(programs), (QSet<QString>{"1", "40", "41"}));
    // Of a few programs only: the same answer for those, whichever other program they share with
    // and whether it was met before or after them; an id no program has is left out.
    EXPECT_EQ(programsSharingName(programs, {"41", "3", "9", "2", "none"}), (QSet<QString>{"41"}));
    EXPECT_EQ(programsSharingName(programs, {"1"}), (QSet<QString>{"1"}));

    EXPECT_EQ(programTitle("Quiz", "3", false), "Quiz");
    EXPECT_EQ(programTitle("Elocution Arabic", "17", true), "Elocution Arabic #17");
    // A name written right to left keeps the tag after it, between left-to-right marks.
    const QString speech = QString::fromUtf8("خطابة");
    EXPECT_EQ(programTitle(speech, "369", true),
              QString::fromUtf8("\u200E") + speech + QString::fromUtf8("\u200E #369"));
}

TEST(JoinNameParts, IsolatesEachTextAndLeavesOutTheEmptyOnes) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    const QString team = QString::fromUtf8("كلية النور 2");
    const struct {
        QStringList parts;
        QString joined;
    } cases[] = {
        {{"Muhsin Menon", team, "MV24014"},
         fsi + "Muhsin Menon" + pdi + " · " + fsi + team + pdi + " · " + fsi + "MV24014" + pdi},
        {{"Anjali", "", "MV-1", ""}, fsi + "Anjali" + pdi + " · " + fsi + "MV-1" + pdi},
        {{"", "T1"}, fsi + "T1" + pdi},
        {{}, ""},
        {{"", ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinNameParts(c.parts), c.joined) << c.joined.toStdString();
    EXPECT_EQ(isolateDirection(""), "");
    // A line that starts with a right-to-left name still reads from the left, name first.
    EXPECT_FALSE(joinNameParts({QString::fromUtf8("زينب النور"), "Team 2"}).isRightToLeft());
}
