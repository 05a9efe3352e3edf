// The computations behind the results, standings and champions screens, over the large sample
// fest that fest-server serves (--sample large, its default seed): 60 teams, 1,000 programs,
// 20,000 students, 100,000 participations, filled into boxes in a temporary directory as a
// download leaves them, with all 56 point keys configured.
//
//   floor                one pass over the participation box that decodes every record
//   bare floor           one pass over the participation box's entries through the in-place read
//                        the computations use (forEachTextFields of their five fields)
//   standings            point table read + computeStandings, for one filter and for all six
//   team view            point table read + teamViewSums of one team
//   champions            point table read + championRows of one section
//   results              the results screen's first drawing: the programs in order, the ranked
//                        participants of every program and the entered programs
//   SQLite               the same standings and champions, one query each, over the same records
//                        in indexed tables (primary keys, and the participations' programid,
//                        campusId and studentid); statements prepared once, a 64 MB page cache
//                        holding the whole database; every result row is read out
//
// Before timing, the SQLite answers are compared with the computations' for every filter and
// section; the run stops when they disagree. Then, because these machines are shared and their
// load swings, each computation is also timed in pairs with the floors (thread CPU time, the two
// floors and the computation back to back, 15 rounds) and the median times and median ratios are
// printed; the Google Benchmark runs follow.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boxstore/store.h"
#include "functions/scoring/points.h"
#include "functions/scoring/ranked_index.h"
#include "functions/scoring/results.h"
#include "functions/scoring/standings.h"
#include "models/records.h"
#include "sample_fest.h"

namespace {

using boxstore::Box;
using boxstore::Key;
using boxstore::Value;

constexpr std::uint64_t kSeed = 20240901;  // fest-server's default

// Writes to stderr and leaves with status 1. The noreturn mark lets toValue end in a call to it
// without a return statement. std::exit does not unwind the stack, so destructors of the caller's
// locals are not run.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_scoring: %s\n", what.c_str());
    std::exit(1);
}

// Works by recursion: a map's members go through this function again, and their names become text
// values. So {"id": "P1"} turns into a map with one text key and one text value. Numbers, booleans
// and arrays stop the run, since the records are expected to carry their figures as texts; a null
// becomes a default Value.
Value toValue(const fest::Json& json) {
    if (json.is_string()) return Value(json.get<std::string>());
    if (json.is_object()) {
        Value::Map m;
        for (const auto& [k, v] : json.items()) m.emplace_back(Value(k), toValue(v));
        return Value::map(std::move(m));
    }
    if (json.is_null()) return Value();
    fail("the sample holds a value that is neither a text nor a map");
}

// Stores each record whole under the text of its keyMember, which also stays in the record as a
// field. The entries are collected first and handed over in one putAll, not written one at a time.
void fill(Box& box, const fest::Json& records, const char* keyMember) {
    std::vector<std::pair<Key, Value>> entries;
    entries.reserve(records.size());
    for (const auto& r : records)
        entries.emplace_back(Key(r.at(keyMember).get<std::string>()), toValue(r));
    box.putAll(std::move(entries));
}

// SQLite helpers that stop the run on any error.
void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
        fail(std::string("SQLite: ") + (err ? err : "?"));
}

// The caller owns the statement and has to finalize it before the database is closed.
// sqlite3_prepare_v2 compiles just the first statement of the text, so several cannot be passed
// together as with exec.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        fail(std::string("SQLite: ") + sqlite3_errmsg(db));
    return st;
}

// One prepared insert is reused for all the records. The order of members has to match the
// placeholders in sql, because they are paired by position alone.
void insertAll(sqlite3* db, const char* sql, const fest::Json& records,
               const std::vector<const char*>& members) {
    sqlite3_stmt* st = prepare(db, sql);
    for (const auto& r : records) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            // A member the record lacks is stored as an empty text, not as NULL.
            const std::string text = r.value(members[i], std::string());
            // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite take
            // its own copy, which is needed because text is destroyed at the end of this turn,
            // before sqlite3_step reads the binding.
            sqlite3_bind_text(st, static_cast<int>(i + 1), text.c_str(),
                              static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
        // A statement has to be reset before it can be bound again. Reset keeps the old bindings,
        // but the loop above binds each parameter anew, so nothing carries over from the previous
        // record.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Team standings: every team with its six totals, ordered by the column named by ?1.
constexpr const char* kStandingsSql = R"(
WITH scored AS (
  SELECT x.campusId AS campusId, p.section AS section,
         CAST(COALESCE(pt.value, '0') AS INTEGER) AS pts
  FROM participations x
  JOIN programs p ON p.id = x.programid
  LEFT JOIN points pt
    ON pt.key = x.rank || '-' || x.grade || '-' || CASE WHEN p.type = 's' THEN 'ind' ELSE 'grp' END
  WHERE x.rank <> '0' AND p.resultAnnounced = '1' AND p.section <> 'zz'
)
SELECT t.campusId, t.name,
  COALESCE(SUM(CASE WHEN s.section = 'minor' THEN s.pts END), 0) AS minor,
  COALESCE(SUM(CASE WHEN s.section = 'premier' THEN s.pts END), 0) AS premier,
  COALESCE(SUM(CASE WHEN s.section = 'subjunior' THEN s.pts END), 0) AS subjunior,
  COALESCE(SUM(CASE WHEN s.section = 'junior' THEN s.pts END), 0) AS junior,
  COALESCE(SUM(CASE WHEN s.section = 'senior' THEN s.pts END), 0) AS senior,
  COALESCE(SUM(s.pts), 0) AS total
FROM teams t LEFT JOIN scored s ON s.campusId = t.campusId
GROUP BY t.campusId
ORDER BY CASE ?1 WHEN 'minor' THEN minor WHEN 'premier' THEN premier
  WHEN 'subjunior' THEN subjunior WHEN 'junior' THEN junior WHEN 'senior' THEN senior
  ELSE total END DESC
)";

// Champions of the section ?1: points per student in its individual programs.
constexpr const char* kChampionsSql = R"(
SELECT x.studentid, COALESCE(s.name, 'Unknown') AS name,
       SUM(CAST(COALESCE(pt.value, '0') AS INTEGER)) AS pts
FROM participations x
JOIN programs p ON p.id = x.programid
LEFT JOIN points pt ON pt.key = x.rank || '-' || x.grade || '-ind'
LEFT JOIN students s ON s.id = x.studentid
WHERE x.rank <> '0' AND p.type = 's' AND p.section = ?1
GROUP BY x.studentid
ORDER BY pts DESC
)";

// One row of kStandingsSql. The points stand in the query's column order: minor, premier,
// subjunior, junior, senior, total. crossCheck compares this array whole with the one from
// computeStandings, so a change of order on one side has to be made on the other.
struct SqlStanding {
    std::string campusId, name;
    std::array<std::int64_t, 6> points;
};
struct SqlChampion {
    std::string studentId, name;
    std::int64_t points;
};

// Copies the text because SQLite's pointer holds only until the next step, reset or finalize. A
// NULL column reads as an empty string.
std::string columnText(sqlite3_stmt* st, int i) {
    const auto* text = sqlite3_column_text(st, i);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Owns the temporary directory, the boxes in it and a SQLite copy of the same records. The members
// are raw pointers to boxes that store_ opened, so they are of use only while the Fest lives. They
// are not const, which is why recordOneResult can write to a box through a const Fest.
class Fest {
public:
    Fest() : store_(dir_.path().toStdString()) {
        if (!dir_.isValid()) fail("no temporary directory");
        const fest::FestRecords records = fest::generateSample(fest::SampleKind::Large, kSeed);
        programs = &store_.open("programBox");
        participations = &store_.open("programListBox");
        teams = &store_.open("campusBox");
        students = &store_.open("studentsBox");
        rankPoint = &store_.open("rankPointBox");
        fill(*programs, records.programs, "id");
        fill(*participations, records.participations, "id");
        fill(*teams, records.teams, "campusId");
        fill(*students, records.students, "id");

        // Every point key configured: more for better ranks and grades, groups double.
        std::vector<std::pair<Key, Value>> points;
        for (int rank = 0; rank <= 3; ++rank) {
            const char* grades[] = {"aplus", "a", "bplus", "b", "cplus", "c", "nograde"};
            // With g from 0 for aplus to 6 for nograde, rank 1 with aplus gives (4 - 1) * 5 + 7 =
            // 22 for "1-aplus-ind" and 44 for "1-aplus-grp". Rank 3 with nograde gives 5 + 1 = 6.
            // Rank 0 earns the grade part alone, from 7 down to 1. Four ranks, seven grades and
            // two kinds make the 56 keys.
            for (int g = 0; g < 7; ++g) {
                const int ind = (rank == 0 ? 0 : (4 - rank) * 5) + (7 - g);
                // The key's form, rank-grade-kind, has to match the text that both SQL queries put
                // together with ||. Where they find no such key, their COALESCE counts the
                // participation as 0 points.
                const std::string base = std::to_string(rank) + "-" + grades[g];
                points.emplace_back(Key(base + "-ind"), Value(std::to_string(ind)));
                points.emplace_back(Key(base + "-grp"), Value(std::to_string(2 * ind)));
            }
        }
        rankPoint->putAll(std::move(points));
        // Has to come after the point keys are stored: openSql fills its points table by reading
        // the rankPoint box, not from the generated records.
        openSql(records);
    }
    // The statements go first, since sqlite3_close refuses to close a connection that still has
    // unfinalized statements. The members are destroyed after this body, so the database file is
    // closed by the time its directory is removed.
    ~Fest() {
        sqlite3_finalize(standingsSt);
        sqlite3_finalize(championsSt);
        sqlite3_close(db);
    }

    // Runs the shared prepared statement, so two calls must not overlap even though the method is
    // const. The filter picks only the sort column: all six totals come back under any filter, and
    // a name that is not one of the five sections, such as "all", falls to the query's ELSE and
    // sorts by total.
    std::vector<SqlStanding> sqlStandings(const char* filter) const {
        // The previous call left the statement finished but not reset, and SQLite rejects a bind
        // on a statement that has been stepped and not reset. So the reset has to come before the
        // bind.
        sqlite3_reset(standingsSt);
        // SQLITE_STATIC means that SQLite keeps the pointer without copying, so the text has to
        // outlive the stepping below. It does, since the caller's argument stays in place for the
        // whole call.
        sqlite3_bind_text(standingsSt, 1, filter, -1, SQLITE_STATIC);
        std::vector<SqlStanding> out;
        int rc;
        while ((rc = sqlite3_step(standingsSt)) == SQLITE_ROW) {
            SqlStanding s{columnText(standingsSt, 0), columnText(standingsSt, 1), {}};
            // Columns 0 and 1 are the team's id and name, so the six totals are read from columns
            // 2 to 7.
            for (int i = 0; i < 6; ++i)
                s.points[static_cast<std::size_t>(i)] = sqlite3_column_int64(standingsSt, 2 + i);
            out.push_back(std::move(s));
        }
        // The loop ends on any code other than SQLITE_ROW. Without this check, an error halfway
        // would pass for a shorter but complete answer.
        if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db));
        return out;
    }

    // Follows the same reset, bind and step order as sqlStandings, on its own statement. A
    // participation whose student has no record still counts, under the name 'Unknown', because
    // the query joins students with a LEFT JOIN.
    std::vector<SqlChampion> sqlChampions(const char* section) const {
        sqlite3_reset(championsSt);
        sqlite3_bind_text(championsSt, 1, section, -1, SQLITE_STATIC);
        std::vector<SqlChampion> out;
        int rc;
        while ((rc = sqlite3_step(championsSt)) == SQLITE_ROW) {
            out.push_back({columnText(championsSt, 0), columnText(championsSt, 1),
                           sqlite3_column_int64(championsSt, 2)});
        }
        if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db));
        return out;
    }

    Box* programs = nullptr;
    Box* participations = nullptr;
    Box* teams = nullptr;
    Box* students = nullptr;
    Box* rankPoint = nullptr;
    sqlite3* db = nullptr;
    sqlite3_stmt* standingsSt = nullptr;
    sqlite3_stmt* championsSt = nullptr;

private:
    void openSql(const fest::FestRecords& records) {
        const std::string path = dir_.filePath(QStringLiteral("fest.sqlite")).toStdString();
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("cannot open SQLite");
        // The journal mode cannot be switched to or from WAL inside a transaction, so this runs
        // before the BEGIN below. A negative cache_size counts KiB: 65536 KiB are 64 MiB. With
        // synchronous off SQLite does not wait for the disk, which is acceptable for a database
        // that is deleted with its directory.
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
        // The script ends in BEGIN and leaves the transaction open, so all the inserts below share
        // it until the COMMIT. Without it each insert would be a transaction of its own, and the
        // loading far slower.
        exec(db, R"(
CREATE TABLE programs (id TEXT PRIMARY KEY, name TEXT, section TEXT, type TEXT,
                       resultDeclared TEXT, resultAnnounced TEXT);
CREATE TABLE participations (id TEXT PRIMARY KEY, programid TEXT, studentid TEXT,
                             campusId TEXT, rank TEXT, grade TEXT);
CREATE INDEX participations_program ON participations (programid);
CREATE INDEX participations_campus ON participations (campusId);
CREATE INDEX participations_student ON participations (studentid);
CREATE TABLE teams (campusId TEXT PRIMARY KEY, name TEXT);
CREATE TABLE students (id TEXT PRIMARY KEY, name TEXT, team TEXT, morvaneId TEXT, section TEXT);
CREATE TABLE points (key TEXT PRIMARY KEY, value TEXT);
BEGIN;)");
        // The INSERT names no columns, so the list of members has to follow the order of the
        // CREATE TABLE above. The same holds for the other tables.
        insertAll(db, "INSERT INTO programs VALUES (?, ?, ?, ?, ?, ?)", records.programs,
                  {"id", "name", "section", "type", "resultDeclared", "resultAnnounced"});
        insertAll(db, "INSERT INTO participations VALUES (?, ?, ?, ?, ?, ?)",
                  records.participations,
                  {"id", "programid", "studentid", "campusId", "rank", "grade"});
        insertAll(db, "INSERT INTO teams VALUES (?, ?)", records.teams, {"campusId", "name"});
        insertAll(db, "INSERT INTO students VALUES (?, ?, ?, ?, ?)", records.students,
                  {"id", "name", "team", "morvaneId", "section"});
        sqlite3_stmt* st = prepare(db, "INSERT INTO points VALUES (?, ?)");
        rankPoint->forEach([&](const Key& key, const Value& value) {
            // The copy is made during the bind, so the statement does not depend on the key's
            // memory once the callback returns. The length -1 lets SQLite find the end of the text
            // itself.
            sqlite3_bind_text(st, 1, key.asText().c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, value.asText().c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
            sqlite3_reset(st);
        });
        sqlite3_finalize(st);
        // ANALYZE records statistics about the indexes for the query planner. It comes after the
        // rows are in and before the two queries are prepared, so that their plans can make use of
        // it.
        exec(db, "COMMIT; ANALYZE;");
        standingsSt = prepare(db, kStandingsSql);
        championsSt = prepare(db, kChampionsSql);
    }

    // Declared before store_ on purpose: members are built in this order and destroyed in reverse.
    // The directory therefore exists when the store is constructed on its path, and is removed
    // only after the store is gone.
    QTemporaryDir dir_;
    boxstore::Store store_;
};

// The sample is built on the first call and shared by the cross-check, the paired timings and the
// benchmarks. A change made to its boxes by one of them is seen by those that run later.
const Fest& sampleFest() {
    static const Fest f;
    return f;
}

// The computations and SQLite must give the same numbers before either is timed.
void crossCheck(const Fest& f) {
    const PointTable table = PointTable::read(*f.rankPoint);
    for (const char* key : kStandingKeys) {
        const Standings ours = computeStandings(*f.teams, *f.participations, *f.programs, table,
                                                QString::fromLatin1(key));
        // Keyed by team rather than compared row by row, because teams with equal points may come
        // in a different order from the two sides.
        std::map<std::string, std::array<std::int64_t, 6>> sql;
        for (const SqlStanding& s : f.sqlStandings(key)) sql[s.campusId] = s.points;
        if (ours.size() != sql.size()) fail("standings: team counts differ");
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (sql[ours[i].team.campusId.toStdString()] != ours[i].points)
                fail("standings differ from SQLite under " + std::string(key));
            // Checks the order of the computed standings on its own: points may stay equal or
            // fall, but not rise. Under one key 40, 40, 35 passes and 35, 40 stops the run.
            if (i > 0 && ours[i - 1].pointsFor(key) < ours[i].pointsFor(key))
                fail("standings out of order");
        }
    }
    std::size_t champions = 0;
    for (const char* section : kSectionKeys) {
        const auto ours = championRows(*f.participations, *f.programs, *f.students, table,
                                       QString::fromLatin1(section));
        // Matched by student for the same reason as the teams above. Names are compared as well as
        // points, so the two sides also have to agree on what a student without a record is
        // called.
        std::map<std::string, std::pair<std::string, std::int64_t>> sql;
        for (const SqlChampion& c : f.sqlChampions(section)) sql[c.studentId] = {c.name, c.points};
        if (ours.size() != sql.size())
            fail("champions: counts differ under " + std::string(section));
        for (const ChampionRow& row : ours) {
            const auto& [name, points] = sql[row.id.toStdString()];
            if (points != row.point || name != row.name().toStdString())
                fail("champions differ from SQLite under " + std::string(section));
        }
        champions += ours.size();
    }
    std::printf("cross-check: standings under 6 keys and %zu champion rows agree with SQLite\n",
                champions);
}

// Counts the processor time of the calling thread alone: time spent waiting or pushed aside by
// other processes is left out, and so is work done on other threads. Only the difference of two
// readings has a meaning. A reading of 2 s and 500,000 ns gives 2000.5.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's series in the order of its rounds. With 15 values
// it returns the one at index 7; with an even number, the upper of the two middle ones. The input
// must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void floorPass(const Fest& f) {
    std::size_t maps = 0;
    f.participations->forEach([&](const Key&, const Value& v) { maps += v.isMap(); });
    // Marks the count as used, so that the compiler cannot drop the pass whose only result it is.
    benchmark::DoNotOptimize(maps);
}

void bareFloorPass(const Fest& f) {
    static constexpr std::string_view kNames[] = {"programid", "studentid", "campusId", "rank",
                                                  "grade"};
    std::size_t texts = 0;
    f.participations->forEachTextFields(kNames, [&](const Key&, const boxstore::TextFields& r) {
        // Index 3 is the place of "rank" in kNames, so a change to the order of the names has to
        // be followed here.
        texts += r[3].state == boxstore::TextField::State::Text;
    });
    benchmark::DoNotOptimize(texts);
}

// Median thread CPU time of the floors and of each computation, and of the computation's ratio to
// each floor, timed together.
void pairedWithFloor(const Fest& f) {
    // Each computation reads the point table inside its lambda, so that read is part of its time.
    // The lambdas hold f and the function's other locals by reference and must not outlive this
    // call.
    const std::pair<const char*, std::function<void()>> work[] = {
        {"standings, one section (junior)",
         [&] {
             benchmark::DoNotOptimize(computeStandings(*f.teams, *f.participations, *f.programs,
                                                       PointTable::read(*f.rankPoint),
                                                       QStringLiteral("junior"))
                                          .size());
         }},
        {"standings, total (all)",
         [&] {
             benchmark::DoNotOptimize(computeStandings(*f.teams, *f.participations, *f.programs,
                                                       PointTable::read(*f.rankPoint),
                                                       QStringLiteral("all"))
                                          .size());
         }},
        {"team view (C1)",
         [&] {
             benchmark::DoNotOptimize(teamViewSums(QStringLiteral("C1"), *f.participations,
                                                   *f.programs, PointTable::read(*f.rankPoint))
                                          .total);
         }},
        {"champions, one section (junior)",
         [&] {
             benchmark::DoNotOptimize(championRows(*f.participations, *f.programs, *f.students,
                                                   PointTable::read(*f.rankPoint),
                                                   QStringLiteral("junior"))
                                          .size());
         }},
        {"results, first drawing",
         [&] {
             const auto ordered = orderResults(readRecords<ProgramObj>(*f.programs));
             const RankedByProgram ranked = rankedByProgram(*f.participations);
             benchmark::DoNotOptimize(ordered.size() + enteredPrograms(ranked).size());
         }},
        {"SQLite standings (junior)", [&] { benchmark::DoNotOptimize(f.sqlStandings("junior")); }},
        {"SQLite champions (junior)", [&] { benchmark::DoNotOptimize(f.sqlChampions("junior")); }},
    };
    constexpr int kRounds = 15;
    std::printf(
        "paired with the floors, thread CPU time, median of %d rounds\n"
        "(decode: every record decoded; bare: one pass through the in-place read):\n",
        kRounds);
    for (const auto& [name, run] : work) {
        std::vector<double> floors, bares, times, ratios, bareRatios;
        for (int i = 0; i < kRounds; ++i) {
            // Four readings bound three spans without gaps: t1 ends the decoding floor and starts
            // the bare one, and t2 ends that and starts the computation. The work in between has
            // to stay in this order.
            const double t0 = threadCpuMs();
            floorPass(f);
            const double t1 = threadCpuMs();
            bareFloorPass(f);
            const double t2 = threadCpuMs();
            run();
            const double t3 = threadCpuMs();
            floors.push_back(t1 - t0);
            bares.push_back(t2 - t1);
            times.push_back(t3 - t2);
            // The ratio is taken within the round and the median afterwards. If a slow spell turns
            // a 5 ms floor and a 10 ms computation into 10 and 20, the ratio is still 2. The
            // printed ratio can therefore differ a little from the quotient of the two printed
            // medians.
            ratios.push_back((t3 - t2) / (t1 - t0));
            bareRatios.push_back((t3 - t2) / (t2 - t1));
        }
        std::printf("  %-34s %7.1f ms  decode %5.1f ms (x%.2f)  bare %5.1f ms (x%.2f)\n", name,
                    median(times), median(floors), median(ratios), median(bares),
                    median(bareRatios));
    }
    std::fflush(stdout);
}

// A result recorded at another desk: one ranked participation's rank put again, "1" and "2" in
// turn, as the result entry writes it. Outside the timed part.
void recordOneResult(const Fest& f, int round) {
    // Searched for once, on the first call, and kept for the rest of the run, so all rounds change
    // the same participation. forEach goes on to the end of the box, and the test of found keeps
    // the first match.
    static const std::optional<Key> key = [&]() -> std::optional<Key> {
        std::optional<Key> found;
        f.participations->forEach([&](const Key& k, const Value& v) {
            const Value* rank = v.find("rank");
            if (!found && rank && rank->isText() && rank->asText() == "1") found = k;
        });
        return found;
    }();
    if (!key) fail("no ranked participation");
    Value::Map fields = f.participations->get(*key)->asMap();
    // Only the rank is replaced. The other fields are written back as they were, since put stores
    // the record whole. The record starts with "1", so round 1 writes "2", round 2 writes "1", and
    // each call really changes the stored value.
    for (auto& [k, v] : fields)
        if (k.isText() && k.asText() == "rank") v = Value(round % 2 ? "2" : "1");
    f.participations->put(*key, Value::map(std::move(fields)));
}

// The in-memory index against the computations from the boxes (the path the screens took
// before it) and against SQLite: thread CPU time, best of the rounds. "After one change": a
// result recorded just before the question, so the index first reads that key; "no change": a
// redraw or a section switch; "built": the first question after a refill, which reads the
// participation box whole.
void indexVersusSqlite(const Fest& f) {
    constexpr int kRounds = 15;
    // Calls before() ahead of the first clock reading in each round, so the preparation is not
    // counted. The smallest time is kept because disturbance from the machine mostly adds to a
    // measurement; 1e300 merely loses to the first real one.
    const auto bestCpu = [](const std::function<void()>& before, const std::function<void()>& run) {
        double best = 1e300;
        for (int i = 0; i < kRounds; ++i) {
            before();
            const double t0 = threadCpuMs();
            run();
            best = std::min(best, threadCpuMs() - t0);
        }
        return best;
    };
    const auto nothing = [] {};
    // One index serves all the measurements below, so each series starts from the state the
    // previous one left. That makes their order matter.
    RankedIndex index(*f.participations, *f.programs, *f.rankPoint);
    // Shared by the four series that record a change, so the alternation of ranks runs on from one
    // to the next. Four series of 15 rounds end at round 60, which is even and leaves the rank at
    // "1", as it was at the start.
    int round = 0;
    const auto change = [&] { recordOneResult(f, ++round); };
    const QString junior = QStringLiteral("junior");

    const double bare = bestCpu(nothing, [&] { bareFloorPass(f); });
    const double referenceStandings = bestCpu(nothing, [&] {
        benchmark::DoNotOptimize(computeStandings(*f.teams, *f.participations, *f.programs,
                                                  PointTable::read(*f.rankPoint), junior)
                                     .size());
    });
    const double referenceChampions = bestCpu(nothing, [&] {
        benchmark::DoNotOptimize(championRows(*f.participations, *f.programs, *f.students,
                                              PointTable::read(*f.rankPoint), junior)
                                     .size());
    });
    const double built = bestCpu(
        [&] {
            // A refill of the same records: the next question reads the box whole.
            std::vector<std::pair<Key, Value>> all;
            // The entries are copied out before the box is cleared, since afterwards there would
            // be nothing left to refill it from. All of this happens in the untimed part.
            f.participations->forEach(
                [&](const Key& k, const Value& v) { all.emplace_back(k, v); });
            f.participations->clearDeferred();
            f.participations->putAll(std::move(all));
        },
        [&] { benchmark::DoNotOptimize(index.standings(*f.teams, junior).size()); });
    const double standingsChanged = bestCpu(
        change, [&] { benchmark::DoNotOptimize(index.standings(*f.teams, junior).size()); });
    // Follows the series with changes, whose last question came after its last change. So the
    // index has nothing new to take in when these rounds begin. The champions pair below is
    // arranged the same way.
    const double standingsSame = bestCpu(
        nothing, [&] { benchmark::DoNotOptimize(index.standings(*f.teams, junior).size()); });
    const double championsChanged = bestCpu(
        change, [&] { benchmark::DoNotOptimize(index.championRows(*f.students, junior).size()); });
    const double championsSame = bestCpu(
        nothing, [&] { benchmark::DoNotOptimize(index.championRows(*f.students, junior).size()); });
    const double teamView = bestCpu(
        change, [&] { benchmark::DoNotOptimize(index.teamViewSums(QStringLiteral("C1")).total); });
    const double results =
        bestCpu(change, [&] { benchmark::DoNotOptimize(index.rankedByProgram()->size()); });
    const double sqlStandings =
        bestCpu(nothing, [&] { benchmark::DoNotOptimize(f.sqlStandings("junior").size()); });
    const double sqlChampions =
        bestCpu(nothing, [&] { benchmark::DoNotOptimize(f.sqlChampions("junior").size()); });

    // The answers agree before any figure is believed.
    const auto ours = index.standings(*f.teams, junior);
    const auto reference = computeStandings(*f.teams, *f.participations, *f.programs,
                                            PointTable::read(*f.rankPoint), junior);
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (ours[i].points != reference[i].points) fail("the index's standings differ");

    std::printf(
        "\nthe ranked participations in memory (RankedIndex), thread CPU time, best of %d "
        "(bare pass %.2f ms):\n",
        kRounds, bare);
    const auto line = [&](const char* what, double ms) {
        std::printf("  %-52s %8.3f ms  x%.2f bare\n", what, ms, ms / bare);
    };
    line("computeStandings from the boxes (junior)", referenceStandings);
    line("championRows from the boxes (junior)", referenceChampions);
    line("index built after a refill + standings (junior)", built);
    line("index, standings after one result recorded", standingsChanged);
    line("index, standings, no change (redraw, section switch)", standingsSame);
    line("index, champions after one result recorded", championsChanged);
    line("index, champions, no change", championsSame);
    line("index, team view after one result recorded", teamView);
    line("index, results lists after one result recorded", results);
    std::printf("  %-52s %8.3f ms\n", "SQLite standings (junior)", sqlStandings);
    std::printf("  %-52s %8.3f ms\n", "SQLite champions (junior)", sqlChampions);
    // The ratio is SQLite's time over ours, so larger is better: 6 ms against 2 ms gives 3.0x and
    // meets the goal. The test uses the unrounded figure, so 5.92 against 2 also prints as 3.0x
    // but counts as not met.
    const auto versus = [](const char* what, double ours, double sql) {
        std::printf("  %-52s SQLite/ours = %.1fx (goal >= 3x: %s)\n", what, sql / ours,
                    sql / ours >= 3 ? "met" : "NOT met");
    };
    versus("standings, from the boxes (before)", referenceStandings, sqlStandings);
    versus("standings, index after one change", standingsChanged, sqlStandings);
    versus("standings, index with no change", standingsSame, sqlStandings);
    versus("champions, from the boxes (before)", referenceChampions, sqlChampions);
    versus("champions, index after one change", championsChanged, sqlChampions);
    versus("champions, index with no change", championsSame, sqlChampions);
    // Pushes the buffered lines out now, so that they are not held back while the long benchmark
    // runs follow, even when the output goes to a file or a pipe.
    std::fflush(stdout);
}

void BM_Floor_DecodeParticipations(benchmark::State& state) {
    // Fetched before the timing loop, so that building the sample could not fall into the measured
    // time. The other benchmarks do the same.
    const Fest& f = sampleFest();
    for (auto _ : state) floorPass(f);
}

void BM_Floor_BarePass(benchmark::State& state) {
    const Fest& f = sampleFest();
    for (auto _ : state) bareFloorPass(f);
}

void BM_Standings(benchmark::State& state) {
    const Fest& f = sampleFest();
    // The benchmark's argument is an index into kStandingKeys, and the label shows the key itself
    // beside the bare number in the report.
    const QString filter =
        QString::fromLatin1(kStandingKeys[static_cast<std::size_t>(state.range(0))]);
    state.SetLabel(filter.toStdString());
    for (auto _ : state) {
        const Standings s = computeStandings(*f.teams, *f.participations, *f.programs,
                                             PointTable::read(*f.rankPoint), filter);
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_Standings_AllSixFilters(benchmark::State& state) {
    const Fest& f = sampleFest();
    for (auto _ : state) {
        // The point table is read again for each key, so one iteration holds six reads and six
        // full computations, the cost of asking for each filter separately.
        for (const char* key : kStandingKeys) {
            const Standings s =
                computeStandings(*f.teams, *f.participations, *f.programs,
                                 PointTable::read(*f.rankPoint), QString::fromLatin1(key));
            benchmark::DoNotOptimize(s.data());
        }
    }
}

void BM_TeamView(benchmark::State& state) {
    const Fest& f = sampleFest();
    for (auto _ : state) {
        const TeamSums sums = teamViewSums(QStringLiteral("C1"), *f.participations, *f.programs,
                                           PointTable::read(*f.rankPoint));
        benchmark::DoNotOptimize(sums.total);
    }
}

void BM_Champions(benchmark::State& state) {
    const Fest& f = sampleFest();
    for (auto _ : state) {
        const auto rows = championRows(*f.participations, *f.programs, *f.students,
                                       PointTable::read(*f.rankPoint), QStringLiteral("junior"));
        benchmark::DoNotOptimize(rows.data());
    }
}

// Takes the same steps as the "results, first drawing" entry of pairedWithFloor. The lists are
// locals of the loop body, so freeing them is part of each iteration's time.
void BM_ResultsFirstDrawing(benchmark::State& state) {
    const Fest& f = sampleFest();
    for (auto _ : state) {
        const std::vector<ProgramObj> ordered = orderResults(readRecords<ProgramObj>(*f.programs));
        const RankedByProgram ranked = rankedByProgram(*f.participations);
        const QSet<QString> entered = enteredPrograms(ranked);
        benchmark::DoNotOptimize(ordered.data());
        benchmark::DoNotOptimize(entered.size());
    }
}

void BM_Sqlite_Standings(benchmark::State& state) {
    const Fest& f = sampleFest();
    const char* filter = kStandingKeys[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(filter);
    // The vector is a temporary that lives until the end of this full expression, so the pointer
    // is still valid inside DoNotOptimize. The time includes copying all the rows out of SQLite.
    for (auto _ : state) benchmark::DoNotOptimize(f.sqlStandings(filter).data());
}

void BM_Sqlite_Champions(benchmark::State& state) {
    const Fest& f = sampleFest();
    for (auto _ : state) benchmark::DoNotOptimize(f.sqlChampions("junior").data());
}

BENCHMARK(BM_Floor_DecodeParticipations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_BarePass)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so this registers six runs, for indexes 0 to 5 of kStandingKeys.
// The range has to stay within the length of that table.
BENCHMARK(BM_Standings)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Standings_AllSixFilters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Champions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsFirstDrawing)->Unit(benchmark::kMillisecond);
// Two of the keys only, the entries at indexes 3 and 5 of kStandingKeys, to be set beside the
// BM_Standings runs with the same arguments.
BENCHMARK(BM_Sqlite_Standings)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Champions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv by now, so whatever remains is unknown.
    // Refusing it here costs nothing, as the sample has not been built yet.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // This first call of sampleFest builds the boxes and the database, so the cost falls before
    // any timing. The check also has to precede indexVersusSqlite, which changes a participation
    // in the box without changing SQLite. These three steps run whatever benchmark filter is
    // given, since that applies only to RunSpecifiedBenchmarks.
    crossCheck(sampleFest());
    pairedWithFloor(sampleFest());
    indexVersusSqlite(sampleFest());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
