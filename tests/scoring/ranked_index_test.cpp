// The in-memory index of ranked participations against the computations it stands in for: random
// fests, then random sequences of puts, deletions, clears and refills of the participation,
// program and point boxes, with every answer compared to the one computed from the boxes.

#include "functions/scoring/ranked_index.h"

#include <map>
#include <random>

#include "fixture_boxes.h"
#include "models/db.h"
#include "numbered.h"

namespace {

using boxstore::Key;
using boxstore::Value;

// Records shaped as the server sends them, with now and then what only a damaged or hand-edited
// box holds: missing, null and non-text fields, values that are not maps, integer keys.
class RandomFest {
public:
    // A seed fixes the whole sequence of draws, so a failing seed can be run again with the same
    // standard library.
    explicit RandomFest(unsigned seed) : random_(seed) {}

    // Returns a reference into the caller's list, which lives only to the end of the calling
    // expression, so callers turn the result into a Value or a string at once. The list must not
    // be empty. Repeating an entry makes it likelier.
    template <class T>
    const T& pick(std::initializer_list<T> choices) {
        return *(choices.begin() + below(choices.size()));
    }
    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 would wrap round to the largest size_t.
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    // The draw is 0 to 99, so chance(5) holds for 0 to 4, chance(0) never and chance(100) always.
    bool chance(int percent) { return int(below(100)) < percent; }

    // A field value: mostly one of the texts, sometimes missing (nullopt), null or an integer.
    std::optional<Value> field(std::initializer_list<const char*> texts, int oddPercent = 8) {
        // The odd share is split evenly in three: with the default of 8, a bit under 3 percent
        // each for a missing, a null and an integer field.
        if (chance(oddPercent)) {
            switch (below(3)) {
                case 0:
                    return std::nullopt;
                case 1:
                    return Value();
                default:
                    return Value::integer(7);
            }
        }
        return Value(pick(texts));
    }

    // Builds the record field by field in a list, which, unlike a keyed map, can hold the same
    // name twice.
    Value participation(const std::string& id) {
        if (chance(2)) return Value("not a record");
        Value::Map m;
        // nullopt leaves the field out, while a null Value is stored as a field holding null. The
        // two are different records and both have to be met.
        const auto add = [&m](const char* name, std::optional<Value> v) {
            if (v) m.emplace_back(Value(name), std::move(*v));
        };
        add("id", Value(id));
        // No program is ever stored under "gone", and p0 to p7 may have been removed at the time
        // of a question, so participations of missing programs are common.
        add("programid", field({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "gone"}, 4));
        // s0 to s5 have student records, s6 has one that does not convert and s9 has none.
        add("studentid", field({"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s9"}, 4));
        add("campusId", field({"C0", "C1", "C2", "C3", ""}, 4));
        // Unranked entries are the most common, as at a fest.
        add("rank", field({"0", "0", "0", "1", "2", "3", "10", "02", "x"}));
        add("grade", field({"aplus", "a", "bplus", "nograde", ""}));
        // The entry goes in after the first rank, which is the one that counts. Where the rank
        // field was left out above, this one is the only rank.
        if (chance(5)) m.emplace_back(Value("rank"), Value("1"));  // a repeated name
        return Value::map(std::move(m));
    }

    Value program(const std::string& id) {
        if (chance(2)) return Value::integer(3);
        Value::Map m;
        const auto add = [&m](const char* name, std::optional<Value> v) {
            if (v) m.emplace_back(Value(name), std::move(*v));
        };
        // Now and then the record lacks its id although its box key is there, so the key and the
        // id field cannot be taken for each other.
        add("id", chance(3) ? std::optional<Value>() : Value(id));
        add("name", field({"Song", "Essay"}, 3));
        add("section",
            field({"minor", "premier", "subjunior", "junior", "senior", "zz", "arts", ""}, 4));
        // An empty type scores from the group points, as "g" does.
        add("type", field({"s", "s", "g", "", "S"}, 4));
        add("resultAnnounced", field({"1", "1", "0"}, 4));
        return Value::map(std::move(m));
    }

    // With only 80 keys, puts often overwrite a record and removals often hit an existing one.
    std::string participationKey() { return numbered("a", below(80)); }
    std::string programKey() { return numbered("p", below(9)); }
    // Builds rank, grade and kind joined by dashes, such as "1-aplus-ind"; an empty grade gives
    // "1--ind". There are 6 * 5 * 2 = 60 possible keys. Rank "02" is not among them, so a
    // participation with that rank finds no points.
    std::string pointKey() {
        return std::string(pick({"1", "2", "3", "0", "10", "x"})) + "-" +
               pick({"aplus", "a", "bplus", "nograde", ""}) + "-" + pick({"ind", "grp"});
    }
    // Includes a number too long for 64 bits, which makes sums saturate, as well as empty text,
    // text that is no whole number and a value that is not text.
    Value pointText() {
        if (chance(5)) return Value::integer(6);
        return Value(pick({"5", "0", "", "12", "3", "99999999999999999999", "4x"}));
    }

private:
    // All draws come from this one generator, so adding, dropping or moving a single draw changes
    // everything a seed produces after it.
    std::mt19937 random_;
};

class Index : public FixtureBoxes {
protected:
    void SetUp() override {
        for (const char* c : {"C0", "C1", "C2", "C3"}) team(c, c);
        // Gives the empty campusId a team, so participations with an empty campusId count in the
        // standings too.
        teams.put("T9", record({{"id", "9"}, {"campusId", ""}, {"name", "No campus"}}));
        for (int i = 0; i < 7; ++i) {
            const std::string id = numbered("s", i);
            student(id.c_str(), ("Student " + id).c_str());
        }
        // Replaces the record the loop has just written for s6, so this has to come after it.
        students.put("s6", Value::integer(1));  // a record that does not convert
    }

    // Writes all three boxes, each in one batch. Participation keys are drawn at random and can
    // repeat, so the box may end up with fewer records than participationCount.
    void fill(RandomFest& fest, int participationCount) {
        std::vector<std::pair<Key, Value>> l, p, r;
        for (int i = 0; i < participationCount; ++i) {
            const std::string k = fest.participationKey();
            l.emplace_back(Key(k), fest.participation(k));
        }
        l.emplace_back(Key(5u), fest.participation("5"));  // an integer key
        for (int i = 0; i < 9; ++i) {
            const std::string k = numbered("p", i);
            p.emplace_back(Key(k), fest.program(k));
        }
        // An integer key among the programs; the count of announced programs leaves such keys out.
        p.emplace_back(Key(1u), fest.program("1"));
        // Thirty draws from 60 possible keys configure at most half of them, so participations
        // with and without points both occur.
        for (int i = 0; i < 30; ++i) r.emplace_back(Key(fest.pointKey()), fest.pointText());
        participations.putAll(std::move(l));
        programs.putAll(std::move(p));
        rankPoint.putAll(std::move(r));
    }

    // One random change of one of the three boxes.
    void change(RandomFest& fest) {
        // Of the 14 equally likely draws, 0 to 6 go to participations, 7 to 10 to programs and 11
        // to 13 to points.
        switch (fest.below(14)) {
            case 0:
            case 1:
            case 2: {
                const std::string k = fest.participationKey();
                participations.put(k, fest.participation(k));
                break;
            }
            case 3:
                // The key may be absent, so removing nothing is covered as well.
                participations.remove(fest.participationKey());
                break;
            case 4: {
                std::vector<std::pair<Key, Value>> batch;
                // A batch has 1 to 60 entries, from a few keys up to most of the key range, and
                // one key can come up several times in it.
                for (std::size_t i = 0, n = 1 + fest.below(60); i < n; ++i) {
                    const std::string k = fest.participationKey();
                    batch.emplace_back(Key(k), fest.participation(k));
                }
                participations.putAll(std::move(batch));
                break;
            }
            case 5: {
                // A download's refill: everything replaced at once, in one step (one event for
                // the whole box) or as a clear and a write.
                std::map<std::string, Value> fresh;
                // Zero is possible, so a refill can also leave the box empty.
                for (std::size_t i = 0, n = fest.below(90); i < n; ++i) {
                    const std::string k = fest.participationKey();
                    // The map keeps each key once with its last record, so both ways of refilling
                    // below write the same distinct keys.
                    fresh.insert_or_assign(k, fest.participation(k));
                }
                if (fest.chance(50)) {
                    boxstore::EntryBatch batch;
                    for (const auto& [k, v] : fresh) batch.add(Key(k), v);
                    participations.replaceAll(std::move(batch));
                    break;
                }
                // No question is put to the index between the clear and the write, so it meets
                // both at once at its next answer.
                participations.clearDeferred();
                std::vector<std::pair<Key, Value>> batch;
                // The records can be moved out because fresh is not used again; the branch above
                // copies them.
                for (auto& [k, v] : fresh) batch.emplace_back(Key(k), std::move(v));
                participations.putAll(std::move(batch));
                break;
            }
            case 6:
                // Kept rare, at 30 percent of one draw in 14, so that the box is not empty for
                // most of a run.
                if (fest.chance(30)) participations.clear();
                break;
            case 7:
            case 8: {
                const std::string k = fest.programKey();
                programs.put(k, fest.program(k));
                break;
            }
            case 9:
                programs.remove(fest.programKey());
                break;
            case 10: {
                programs.clearDeferred();
                std::vector<std::pair<Key, Value>> batch;
                for (int i = 0; i < 9; ++i) {
                    const std::string k = numbered("p", i);
                    // About one program in five is dropped, which leaves its participations
                    // pointing at a missing program until it is put back.
                    if (fest.chance(80)) batch.emplace_back(Key(k), fest.program(k));
                }
                programs.putAll(std::move(batch));
                break;
            }
            case 11:
            case 12:
                // The two arguments draw from the same generator and C++ leaves their order open,
                // so compilers may differ in what a seed yields from here on.
                rankPoint.put(fest.pointKey(), fest.pointText());
                break;
            default:
                // Half of these draws remove a key, a tenth clear the box and the remaining 40
                // percent change nothing, so questions after no change are asked too.
                if (fest.chance(50))
                    rankPoint.remove(fest.pointKey());
                else if (fest.chance(20))
                    rankPoint.clear();
                break;
        }
    }

    // Every answer of the index against the computation from the boxes.
    void expectSameAsComputed(RankedIndex& index) {
        // The expected side is computed afresh from the boxes at each call, while the index
        // carries its state from call to call. A difference therefore points to a change the index
        // took in wrongly.
        const PointTable table = PointTable::read(rankPoint);
        // "zz" is a section that programs can have but that has no column, and "bogus" occurs in
        // no program.
        for (const char* key :
             {"minor", "premier", "subjunior", "junior", "senior", "all", "zz", "bogus"}) {
            SCOPED_TRACE(key);
            const Standings want = computeStandings(teams, participations, programs, table, key);
            const Standings got = index.standings(teams, key);
            // Equal sizes are required before the loop indexes both lists. A failed ASSERT leaves
            // only this function, so the caller has to look for it.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].team.campusId, want[i].team.campusId);
                EXPECT_EQ(got[i].team.name, want[i].team.name);
                EXPECT_EQ(got[i].points, want[i].points);
            }
            const auto wantRows = championRows(participations, programs, students, table, key);
            const auto gotRows = index.championRows(students, key);
            ASSERT_EQ(gotRows.size(), wantRows.size());
            for (std::size_t i = 0; i < wantRows.size(); ++i) {
                EXPECT_EQ(gotRows[i].id, wantRows[i].id);
                EXPECT_EQ(gotRows[i].point, wantRows[i].point);
                EXPECT_EQ(gotRows[i].name(), wantRows[i].name());
                // Tells a student whose record was found from one without a usable record, such as
                // s6 or s9.
                EXPECT_EQ(gotRows[i].student.has_value(), wantRows[i].student.has_value());
            }
        }
        // "" is the campus of team T9, and "nope" is in no participation.
        for (const char* campus : {"C0", "C1", "C2", "C3", "", "nope"}) {
            const TeamSums want = teamViewSums(campus, participations, programs, table);
            const TeamSums got = index.teamViewSums(campus);
            EXPECT_EQ(got.sections, want.sections) << campus;
            EXPECT_EQ(got.total, want.total) << campus;
        }
        const RankedByProgram want = rankedByProgram(participations);
        const auto got = index.rankedByProgram();
        // With equal sizes, finding each expected program below proves that the index lists no
        // others.
        ASSERT_EQ(got->size(), want.size());
        std::size_t ranked = 0;
        for (const auto& [id, entries] : want) {
            SCOPED_TRACE(id.toStdString());
            const auto it = got->find(id);
            ASSERT_NE(it, got->end());
            ASSERT_EQ(it->second.size(), entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(it->second[i].participationId, entries[i].participationId);
                EXPECT_EQ(it->second[i].studentId, entries[i].studentId);
                EXPECT_EQ(it->second[i].rank, entries[i].rank);
                EXPECT_EQ(it->second[i].grade, entries[i].grade);
            }
            ranked += entries.size();
        }
        EXPECT_EQ(index.enteredPrograms(), enteredPrograms(participations));
        EXPECT_EQ(index.rankedCount(), ranked);
        std::size_t announced = 0;
        programs.forEach([&](const Key& key, const Value& v) {
            if (key.isInt()) return;
            // A program that does not convert throws before anything is added, so it counts as not
            // announced.
            try {
                announced += ProgramObj(v).resultAnnounced == QLatin1String("1");
            } catch (const RecordError&) {
            }
        });
        EXPECT_EQ(index.announcedPrograms(), announced);

        // Every participation's key under its program and its student, read from the decoded
        // records.
        const auto keysWith = [&](const char* field, const std::string& text) {
            std::vector<Key> keys;
            participations.forEach([&](const Key& key, const Value& v) {
                // A record that is not a map gives no field, and a field that is missing, null or
                // an integer matches no text, not even "". The keys come in box order, and the
                // index has to list them in that order.
                const Value* f = v.isMap() ? v.find(field) : nullptr;
                if (f && f->isText() && f->asText() == text) keys.push_back(key);
            });
            return keys;
        };
        // No random record has "" or "p9" as its program, so for these two both sides must be
        // empty.
        for (const char* program : {"p0", "p1", "p4", "p7", "gone", "", "p9"})
            EXPECT_EQ(index.participationsOfProgram(program), keysWith("programid", program))
                << program;
        for (const char* student : {"s0", "s3", "s9", "", "s7"})
            EXPECT_EQ(index.participationsOfStudent(student), keysWith("studentid", student))
                << student;
    }
};

// For each of 12 seeds the answers are compared once after the fill and then after each of 60
// steps, 732 times in all, with one index living through all steps of its seed.
TEST_F(Index, AnswersAsTheComputationsThroughRandomChanges) {
    // The notes of the records that do not convert, which the random records hold on purpose.
    testing::internal::CaptureStdout();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(numbered("seed ", seed));
        RandomFest fest(seed);
        // The boxes belong to the fixture and outlast a seed, so the last seed's records are
        // cleared first. Teams and students stay as SetUp left them.
        participations.clear();
        programs.clear();
        rankPoint.clear();
        fill(fest, 40 + int(fest.below(40)));
        RankedIndex index(participations, programs, rankPoint);
        expectSameAsComputed(index);
        for (int step = 0; step < 60; ++step) {
            // Several changes often pile up between two questions, as between two redraws.
            for (std::size_t n = 1 + (fest.chance(30) ? fest.below(6) : 0); n > 0; --n)
                change(fest);
            expectSameAsComputed(index);
            // A failed ASSERT in the comparison does not end this test by itself. The capture has
            // to be ended before returning, since googletest allows one stdout capture at a time.
            if (HasFatalFailure()) {
                testing::internal::GetCapturedStdout();
                return;
            }
        }
    }
    testing::internal::GetCapturedStdout();
}

// A few keys changed are read one by one; a refill reads the box again once.
TEST_F(Index, ReadsChangedKeysAloneAndARefillWhole) {
    testing::internal::CaptureStdout();
    RandomFest fest(99);
    fill(fest, 60);
    std::vector<std::pair<Key, Value>> many;
    // These 300 records make the single write further down a small change next to the size of the
    // box.
    for (int i = 100; i < 400; ++i) {
        const std::string k = numbered("c", i);
        many.emplace_back(Key(k), fest.participation(k));
    }
    participations.putAll(std::move(many));
    RankedIndex index(participations, programs, rankPoint);
    const std::size_t before = index.rankedCount();
    // A copy of the counters, so the checks below measure what was read since this point.
    const RankedIndex::Upkeep built = index.upkeep();
    EXPECT_EQ(built.participationReads, 1u);

    // "a90" lies outside the random keys a0 to a79, so it is a new record, and its rank makes the
    // ranked count grow by exactly one.
    entry("a90", "p1", "s1", "C1", "2", "aplus");
    EXPECT_EQ(index.rankedCount(), before + 1);
    EXPECT_EQ(index.upkeep().participationReads, 1u);
    EXPECT_EQ(index.upkeep().keyedReads, built.keyedReads + 1);
    // Asked again without a change: nothing is read.
    EXPECT_EQ(index.rankedCount(), before + 1);
    EXPECT_EQ(index.upkeep().keyedReads, built.keyedReads + 1);

    // The clear and the write reach the index together at the next question, and cost one whole
    // read rather than two.
    participations.clearDeferred();
    entry("b1", "p1", "s1", "C1", "1", "aplus");
    EXPECT_EQ(index.rankedCount(), 1u);
    EXPECT_EQ(index.upkeep().participationReads, 2u);
    expectSameAsComputed(index);
    testing::internal::GetCapturedStdout();
}

// A program's and a student's participations, ranked or not, are listed after one whole read;
// a write of a few keys reads those keys alone, a refill the whole box once more.
TEST_F(Index, ListsParticipationsReadingOnlyWhatChanged) {
    entry("a1", "p1", "s1", "C1", "0", "");
    entry("a2", "p1", "s2", "C1", "2", "a");
    entry("a3", "p2", "s1", "C2", "0", "");
    RankedIndex index(participations, programs, rankPoint);
    EXPECT_EQ(index.participationsOfProgram("p1"), std::vector<Key>({"a1", "a2"}));
    EXPECT_EQ(index.participationsOfStudent("s1"), std::vector<Key>({"a1", "a3"}));
    const RankedIndex::Upkeep built = index.upkeep();
    // The program question and the student question were answered from the same single read.
    EXPECT_EQ(built.memberReads, 1u);

    // Sorts before a1, so it has to be put at the front of its lists rather than at the end.
    entry("a0", "p1", "s1", "C1", "0", "");   // another desk's new participation
    entry("a2", "p2", "s2", "C1", "2", "a");  // moved to another program
    // A removed key has to leave the lists of both its program p2 and its student s1.
    participations.remove("a3");
    EXPECT_EQ(index.participationsOfProgram("p1"), std::vector<Key>({"a0", "a1"}));
    EXPECT_EQ(index.participationsOfProgram("p2"), std::vector<Key>({"a2"}));
    EXPECT_EQ(index.participationsOfStudent("s1"), std::vector<Key>({"a0", "a1"}));
    EXPECT_EQ(index.upkeep().memberReads, 1u);
    // Three keys changed: a0 was added, a2 moved and a3 removed. The removed key counts as one
    // too.
    EXPECT_EQ(index.upkeep().keyedReads, built.keyedReads + 3);

    boxstore::EntryBatch refill;
    // Has no rank field, yet has to be listed under its program.
    refill.add(Key("b1"), record({{"id", "b1"}, {"programid", "p1"}, {"studentid", "s2"}}));
    participations.replaceAll(std::move(refill));
    EXPECT_EQ(index.participationsOfProgram("p1"), std::vector<Key>({"b1"}));
    EXPECT_EQ(index.participationsOfStudent("s1"), std::vector<Key>());
    EXPECT_EQ(index.upkeep().memberReads, 2u);
}

// Only an index somebody holds is handed out for listing; none is made for it.
TEST_F(Index, OneIsHeldOverItsParticipationBoxOnly) {
    DB::programList = &participations;
    DB::program = &programs;
    DB::rankPoint = &rankPoint;
    EXPECT_FALSE(RankedIndex::heldOver(participations));
    {
        // The only holder; the index goes away with this scope.
        const auto held = RankedIndex::ofDb();
        EXPECT_EQ(RankedIndex::heldOver(participations), held);
        // The index also reads programs, but it is found by its participation box alone.
        EXPECT_FALSE(RankedIndex::heldOver(programs));
    }
    EXPECT_FALSE(RankedIndex::heldOver(participations));
    // These pointers are static and outlive the fixture's boxes, so they are reset before the
    // boxes are destroyed.
    DB::programList = DB::program = DB::rankPoint = nullptr;
}

TEST_F(Index, OneIsSharedOverTheBoxesOfDb) {
    DB::programList = &participations;
    DB::program = &programs;
    DB::rankPoint = &rankPoint;
    {
        const auto held = RankedIndex::ofDb();
        ASSERT_TRUE(held);
        EXPECT_EQ(RankedIndex::ofDb(), held);
        // Other boxes in DB: another index.
        DB::program = &teams;
        // The first index is still held here, so the answer has to depend on which boxes DB names
        // and not just on an index being there.
        EXPECT_NE(RankedIndex::ofDb(), held);
        // With one of the boxes unset there is no index to give.
        DB::program = nullptr;
        EXPECT_FALSE(RankedIndex::ofDb());
    }
    DB::programList = DB::program = DB::rankPoint = nullptr;
}

}  // namespace
