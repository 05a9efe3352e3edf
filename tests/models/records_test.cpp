// Conversions of record maps into ProgramObj, StudentObj and TeamObj, the write-back map of
// programs, and how readers skip records that do not convert.

#include "models/records.h"

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

using boxstore::Value;

namespace {

// A record map from (key, value) pairs, in the order given.
Value record(std::initializer_list<std::pair<const char*, Value>> fields) {
    Value::Map m;
    // Appending keeps the given order and any repeated names, which the test with two "name"
    // entries relies on.
    for (const auto& [k, v] : fields) m.emplace_back(Value(k), v);
    return Value::map(std::move(m));
}

Value fullProgram() {
    // "extra" is no field of ProgramObj and holds a number, so a successful conversion shows that
    // unknown keys are not checked for text.
    return record({{"id", "7"},
                   {"name", "Elocution"},
                   {"section", "junior"},
                   {"addedOn", "2024-01-02"},
                   {"type", "s"},
                   {"isCompleted", "1"},
                   {"resultDeclared", "1"},
                   {"resultAnnounced", "0"},
                   {"rules", "r"},
                   {"topics", "t"},
                   {"extra", Value::integer(3)}});
}

}  // namespace

TEST(ProgramObj, ReadsEveryFieldAndDefaultsMissingOrNullOnes) {
    const ProgramObj full(fullProgram());
    EXPECT_EQ(full.id, "7");
    EXPECT_EQ(full.name, "Elocution");
    EXPECT_EQ(full.section, "junior");
    EXPECT_EQ(full.addedOn, "2024-01-02");
    EXPECT_EQ(full.type, "s");
    EXPECT_EQ(full.isCompleted, "1");
    EXPECT_EQ(full.resultDeclared, "1");
    EXPECT_EQ(full.resultAnnounced, "0");
    EXPECT_EQ(full.rules, "r");
    EXPECT_EQ(full.topics, "t");

    // A null flag and an absent flag take the same default. The three flags fall back to "0", the
    // other fields to empty text, and only the id has to be given.
    const ProgramObj bare(record({{"id", "8"}, {"isCompleted", nullptr}}));
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.section, "");
    EXPECT_EQ(bare.type, "");
    EXPECT_EQ(bare.isCompleted, "0");
    EXPECT_EQ(bare.resultDeclared, "0");
    EXPECT_EQ(bare.resultAnnounced, "0");
    EXPECT_EQ(bare.topics, "");
}

TEST(ProgramObj, ToMapHoldsTheTenKeysInFieldOrder) {
    ProgramObj p(fullProgram());
    // The source map says "1" here, so the "0" expected below proves that toMap() writes the
    // current fields and not the map the object was read from.
    p.resultDeclared = "0";
    const Value map = p.toMap();
    ASSERT_TRUE(map.isMap());
    const char* expected[][2] = {
        {"id", "7"},    {"name", "Elocution"}, {"section", "junior"},   {"addedOn", "2024-01-02"},
        {"type", "s"},  {"isCompleted", "1"},  {"resultDeclared", "0"}, {"resultAnnounced", "0"},
        {"rules", "r"}, {"topics", "t"}};
    // Ten entries also means that "extra" was not carried over. The assertion ends the test on a
    // mismatch, because the loop indexes the map by the expected count.
    ASSERT_EQ(map.asMap().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(map.asMap()[i].first, Value(expected[i][0])) << i;
        EXPECT_EQ(map.asMap()[i].second, Value(expected[i][1])) << i;
    }
    // Switching one flag back keeps the other: the round trip is lossless.
    const ProgramObj again(map);
    // The two result flags are separate texts, and the change to one must survive a second
    // conversion without touching isCompleted.
    EXPECT_EQ(again.resultAnnounced, "0");
    EXPECT_EQ(again.resultDeclared, "0");
    EXPECT_EQ(again.isCompleted, "1");
}

// Each row: a record and whether it converts; the kind decides the class.
struct ConversionCase {
    // Also used as the test's name suffix, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* what;
    char kind;  // 'p' program, 's' student, 't' team
    Value record;
    bool converts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. It makes failures show the case's name instead of a dump of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.what; }

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, FollowsTheTextRules) {
    const ConversionCase& c = GetParam();
    // Wrapped in a lambda so that the conversion runs inside the EXPECT macros, which have to see
    // the exception themselves. The objects are discarded, since only success or RecordError
    // matters here.
    auto convert = [&] {
        switch (c.kind) {
            case 'p':
                (void)ProgramObj(c.record);
                break;
            case 's':
                (void)StudentObj(c.record);
                break;
            default:
                (void)TeamObj(c.record);
                break;
        }
    };
    if (c.converts)
        EXPECT_NO_THROW(convert());
    else
        EXPECT_THROW(convert(), RecordError);

    // Read in place from a box, the record converts alike and gives the same fields.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    boxstore::Store store(dir.path().toStdString());
    boxstore::Box& box = store.open("records");
    box.put("k", c.record);
    // The text is captured but not compared: every case uses box "records" and key "k", and a note
    // is printed once per box and key in a process, so only the first failing case can be expected
    // to print it.
    testing::internal::CaptureStdout();  // the note of a record that does not convert
    // Programs and students go through the single-record reader, teams through the list reader, so
    // both ways of reading are covered. Neither throws on a bad record: the first gives an empty
    // optional, the second leaves the record out.
    switch (c.kind) {
        case 'p': {
            const auto p = readRecord<ProgramObj>(box, "k");
            ASSERT_EQ(p.has_value(), c.converts);
            if (p) {
                // Comparing the maps covers all ten program fields at once; the student and team
                // branches compare one field each.
                EXPECT_EQ(p->toMap(), ProgramObj(c.record).toMap());
            }
            break;
        }
        case 's': {
            const auto st = readRecord<StudentObj>(box, "k");
            ASSERT_EQ(st.has_value(), c.converts);
            if (st) {
                EXPECT_EQ(st->name, StudentObj(c.record).name);
            }
            break;
        }
        default: {
            const auto t = readRecords<TeamObj>(box);
            ASSERT_EQ(t.size(), c.converts ? 1u : 0u);
            if (!t.empty()) {
                EXPECT_EQ(t[0].campusId, TeamObj(c.record).campusId);
            }
            break;
        }
    }
    testing::internal::GetCapturedStdout();
}

// The rows spell out one rule for the three classes: the record is a map, "id" is present as text,
// and any other examined field is text, null or absent. So {"id": "1", "point": null} converts,
// while the same record with the number 5 as "point" is refused. Fields such as "point", "chest",
// "email" and "status" can refuse a record in this way too. A new row needs a kind that the
// switches in the test handle.
INSTANTIATE_TEST_SUITE_P(
    Records, Conversion,
    testing::Values(
        ConversionCase{"program_without_id", 'p', record({{"name", "x"}}), false},
        ConversionCase{"program_with_number_id", 'p', record({{"id", Value::integer(4)}}), false},
        ConversionCase{"program_with_null_id", 'p', record({{"id", nullptr}}), false},
        ConversionCase{"program_name_number", 'p',
                       record({{"id", "1"}, {"name", Value::integer(1)}}), false},
        ConversionCase{"program_flag_bool", 'p',
                       record({{"id", "1"}, {"resultAnnounced", Value::boolean(true)}}), false},
        ConversionCase{"program_only_id", 'p', record({{"id", "1"}}), true},
        ConversionCase{"program_not_a_map", 'p', Value("1"), false},
        ConversionCase{"student_without_id", 's', record({{"name", "A"}}), false},
        ConversionCase{"student_with_number_id", 's', record({{"id", Value::integer(2)}}), false},
        ConversionCase{"student_point_number", 's',
                       record({{"id", "1"}, {"point", Value::integer(5)}}), false},
        ConversionCase{"student_without_point", 's', record({{"id", "1"}, {"name", "A"}}), true},
        ConversionCase{"student_point_null", 's', record({{"id", "1"}, {"point", nullptr}}), true},
        ConversionCase{"student_campus_list", 's',
                       record({{"id", "1"}, {"campus", Value::list({})}}), false},
        ConversionCase{"student_chest_number", 's',
                       record({{"id", "1"}, {"chest", Value::real(1.5)}}), false},
        ConversionCase{"team_without_id", 't', record({{"campusId", "c1"}, {"name", "T"}}), false},
        ConversionCase{"team_with_number_id", 't', record({{"id", Value::integer(1)}}), false},
        ConversionCase{"team_only_id", 't', record({{"id", "1"}}), true},
        ConversionCase{"team_email_number", 't',
                       record({{"id", "1"}, {"email", Value::integer(0)}}), false},
        ConversionCase{"team_campus_code_null", 't', record({{"id", "1"}, {"campusCode", nullptr}}),
                       true},
        ConversionCase{"team_status_bool", 't',
                       record({{"id", "1"}, {"status", Value::boolean(false)}}), false}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.what; });

TEST(ReadRecords, InPlaceGiveEveryFieldAsTheDecodedRecord) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    boxstore::Store store(dir.path().toStdString());
    boxstore::Box& box = store.open("records");
    // A repeated name counts by its first entry, as Value::find reads it.
    box.put("7", record({{"id", "7"}, {"name", "Elocution"}, {"name", "Second"}, {"type", "g"}}));
    // Key "8" sorts after "7", which fixes the indexes used below.
    box.put("8", fullProgram());
    const auto programs = readRecords<ProgramObj>(box);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].name, "Elocution");
    EXPECT_EQ(programs[0].resultAnnounced, "0");  // the default of a missing field
    // The in-place reader and the constructor taking a decoded map are separate routes to the same
    // object, so a field added to one has to be added to the other.
    EXPECT_EQ(programs[1].toMap(), ProgramObj(fullProgram()).toMap());
    // The filter compares the stored text of the field: record "7" has type "g" and is returned,
    // record "8" has type "s" and is not.
    const auto members = readRecordsWhere<ProgramObj>(box, "type", "g");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].id, "7");
    // A field that no record holds matches nothing; it is not an error.
    EXPECT_TRUE(readRecordsWhere<ProgramObj>(box, "unknown field", "g").empty());
}

TEST(StudentAndTeam, KeepTheirFieldsAndDropTheExaminedOnes) {
    // "campus", "chest" and "point" are given as text because a number or list there would refuse
    // the record, although none of them is read back below.
    const StudentObj s(record({{"id", "3"},
                               {"name", "Asha"},
                               {"campus", "x"},
                               {"team", "c9"},
                               {"chest", "101"},
                               {"morvaneId", "M-1"},
                               {"section", "senior"},
                               {"point", "5"}}));
    EXPECT_EQ(s.id, "3");
    EXPECT_EQ(s.name, "Asha");
    EXPECT_EQ(s.team, "c9");
    EXPECT_EQ(s.morvaneId, "M-1");
    EXPECT_EQ(s.section, "senior");

    const TeamObj t(record({{"id", "12"}, {"campusId", "c9"}, {"name", "Blue"}}));
    EXPECT_EQ(t.campusId, "c9");
    EXPECT_EQ(t.name, "Blue");
    const TeamObj bare(record({{"id", "12"}}));
    // A team needs only its id; the absent texts become empty.
    EXPECT_EQ(bare.campusId, "");
    EXPECT_EQ(bare.name, "");
}

TEST(ReadRecords, SkipsUnreadableRecordsAndNotesEachOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    boxstore::Store store(dir.path().toStdString());
    boxstore::Box& box = store.open("programBox");
    // Stored in the order 2, 10, 9, so the result below shows key order and not insertion order.
    box.put("2", record({{"id", "2"}, {"name", "Two"}}));
    box.put("10", record({{"id", Value::integer(10)}}));  // unreadable: number id
    box.put("9", record({{"id", "9"}, {"name", "Nine"}}));

    // Capturing starts before the first read, because that read prints the note and later ones
    // stay silent.
    testing::internal::CaptureStdout();
    const auto programs = readRecords<ProgramObj>(box);
    (void)readRecords<ProgramObj>(box);  // a redraw: the same record is not reported again
    // A missing key also gives an empty optional, but prints nothing: only a record that exists
    // and does not convert is noted.
    const auto missing = readRecord<ProgramObj>(box, "404");
    const auto bad = readRecord<ProgramObj>(box, "10");
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].id, "2");  // key order: "10" < "2" < "9", with "10" left out
    EXPECT_EQ(programs[1].id, "9");
    EXPECT_FALSE(missing.has_value());
    EXPECT_FALSE(bad.has_value());
    // Key "10" is met three times, in two list reads and one single read, yet leaves one line. The
    // check needs this box and key to be unreported earlier in the process.
    EXPECT_EQ(out, "Skipped unreadable record in programBox under key \"10\"\n");
}

TEST(NoteSkippedRecord, ReportsEachBoxAndKeyOnce) {
    testing::internal::CaptureStdout();
    // The result tells whether this call printed the note. The memory belongs to the process and
    // not to a store, since only names and keys are passed, so other tests should not report these
    // pairs first.
    EXPECT_TRUE(noteSkippedRecord("studentsbox", boxstore::Key("s1")));
    // Differs from the call before only in the case of the box name, and counts as the same box.
    EXPECT_FALSE(noteSkippedRecord("studentsBox", boxstore::Key("s1")));
    EXPECT_TRUE(noteSkippedRecord("campusbox", boxstore::Key("s1")));
    // An integer key is noted separately from the text keys and is printed without quotes.
    EXPECT_TRUE(noteSkippedRecord("studentsbox", boxstore::Key(std::uint32_t(7))));
    EXPECT_TRUE(noteSkippedRecord("otherBox", boxstore::Key("s1")));
    const std::string out = testing::internal::GetCapturedStdout();
    // Five calls give four lines. Names given as "studentsbox" and "campusbox" are printed as
    // "studentsBox" and "campusBox", while "otherBox" appears as given.
    EXPECT_EQ(out,
              "Skipped unreadable record in studentsBox under key \"s1\"\n"
              "Skipped unreadable record in campusBox under key \"s1\"\n"
              "Skipped unreadable record in studentsBox under key 7\n"
              "Skipped unreadable record in otherBox under key \"s1\"\n");
}
