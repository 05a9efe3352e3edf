#include "functions/scoring/ranked_index.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "models/db.h"
#include "participation_fields.h"
#include "program_index.h"

using boxstore::Box;
using boxstore::BoxEvent;
using boxstore::Key;
using boxstore::TextFields;
using scoring_detail::ParticipationFields;
using scoring_detail::ProgramInfo;
using scoring_detail::TextMap;

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kAllColumn = 5;  // "all" in kStandingKeys
// Changes of at most this many keys are merged into the rows one by one; more in one question
// are merged in one pass over the rows.
constexpr std::size_t kOneByOne = 32;

using Totals = std::array<std::int64_t, 6>;

// Texts numbered in the order first met: a row names its program, team and student by number.
class TextNumbers {
public:
    std::uint32_t number(std::string_view text) {
        if (const auto it = numbers_.find(text); it != numbers_.end()) return it->second;
        const auto n = static_cast<std::uint32_t>(texts_.size());
        texts_.emplace_back(text);
        numbers_.emplace(std::string(text), n);
        return n;
    }
    std::uint32_t find(std::string_view text) const {
        const auto it = numbers_.find(text);
        return it == numbers_.end() ? kNone : it->second;
    }
    const std::string& text(std::uint32_t n) const { return texts_[n]; }
    std::size_t size() const { return texts_.size(); }
    void clear() {
        numbers_.clear();
        texts_.clear();
    }

private:
    TextMap<std::uint32_t> numbers_;
    std::vector<std::string> texts_;
};

// One ranked participation that converts.
struct Row {
    std::uint32_t key;      // in keys
    std::uint32_t program;  // in programIds
    std::uint32_t team;     // in teams: the "campusId"
    std::uint32_t student;  // in students: the "studentid"
    std::uint32_t score;    // in scores: the rank and grade
};

// A rank and grade as a participation holds them, with the points they earn in either column.
struct Score {
    std::string rank, grade;
    bool rankIsText = false, gradeIsText = false;
    std::int64_t ind = 0, grp = 0;
};

struct Program {
    bool present = false;  // a record that converts is in the box under this id
    ProgramInfo info;
};

// Every participation that is a map, in key order, with a hash of its "programid" and of its
// "studentid": a listing compares the hashes and reads the few records they match to confirm
// the text itself, so nothing of the texts is kept and one array is compared per listing.
struct Members {
    std::vector<Key> keys;
    std::vector<std::uint32_t> program, student;  // the hashes, by position in keys

    // The hash of a field read in place: that of its text, or one value for every field that
    // holds no text (which a listing's reading of the record then tells apart from a text).
    static std::uint32_t hashOf(const boxstore::TextField& field) {
        if (field.state != boxstore::TextField::State::Text) return 0;
        return hashOf(field.text);
    }
    static std::uint32_t hashOf(std::string_view text) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
    }

    struct One {
        Key key;
        std::uint32_t program, student;
    };

    void clear() {
        keys.clear();
        program.clear();
        student.clear();
    }
    void add(const One& m) {
        keys.push_back(m.key);
        program.push_back(m.program);
        student.push_back(m.student);
    }
};

// The fields the members are listed by, read in place, in the order of Members' hashes.
constexpr std::string_view kMemberFields[] = {"programid", "studentid"};

// The key with the kinds told apart, for numbering scores: rank and grade, each as text or not.
std::string scoreKey(const ParticipationFields& f) {
    std::string key;
    key.reserve(f.rank.size() + f.grade.size() + 12);
    key.append(f.rankIsText ? "T" : "N").append(std::to_string(f.rank.size())).append(":");
    key.append(f.rank).append(f.gradeIsText ? "T" : "N").append(f.grade);
    return key;
}

QString keyText(const Key& key) {
    return key.isInt() ? QString::number(key.asInt())
                       : scoring_detail::toQString(std::string_view(key.asText()));
}

}  // namespace

struct RankedIndex::Impl {
    Box& participations;
    Box& programs;
    Box& rankPoint;
    Box::ListenerId listeners[3]{};

    // What changed since the last question: keys one by one, or the whole box.
    struct Changes {
        bool all = true;
        std::vector<Key> keys;
    };
    Changes participationChanges, programChanges;
    Changes memberChanges;  // of the participations, for `members`
    bool pointsChanged = true;
    std::uint64_t generation = 0;  // one more at every notification of the three boxes

    std::vector<Key> keys;  // participation keys by number
    std::vector<Row> rows;  // in key order
    TextNumbers programIds, teams, students, scoreKeys;
    std::vector<Score> scores;     // by number in scoreKeys
    std::vector<Program> program;  // by number in programIds
    PointTable points;

    std::uint64_t totalsAt = kNever;
    std::vector<Totals> totals;  // by team number
    std::uint64_t rankedAt = kNever;
    std::shared_ptr<const RankedByProgram> ranked;
    Members members;
    Upkeep upkeep;

    Impl(Box& l, Box& p, Box& r) : participations(l), programs(p), rankPoint(r) {}

    Box::Listener track(Changes& changes, const Box& box) {
        return [this, &changes, &box](std::span<const BoxEvent> events) {
            ++generation;
            if (changes.all) return;
            // A refill (one event for the whole box), or a change of many keys (a clear), is
            // read again whole: cheaper than key by key, and nothing need be kept of it.
            const bool whole = !events.empty() && events.front().wholeBox;
            if (whole || changes.keys.size() + events.size() > box.count() / 4 + 64) {
                changes.all = true;
                std::vector<Key>().swap(changes.keys);
                return;
            }
            for (const BoxEvent& e : events) changes.keys.push_back(e.key);
        };
    }

    // Brings everything up to date with the boxes; first the points and programs, which new
    // rows are scored by.
    void sync() {
        if (pointsChanged) readPoints();
        if (programChanges.all) {
            readAllPrograms();
        } else {
            for (const Key& key : takeKeys(programChanges)) readProgram(key);
        }
        if (participationChanges.all) {
            readAllParticipations();
        } else if (!participationChanges.keys.empty()) {
            mergeParticipations(takeKeys(participationChanges));
        }
    }

    // The changed keys, in key order, each once; the changes are then cleared.
    static std::vector<Key> takeKeys(Changes& changes) {
        std::vector<Key> out;
        out.swap(changes.keys);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    void readPoints() {
        pointsChanged = false;
        points = PointTable::read(rankPoint);
        for (Score& s : scores) scoreWith(s);
    }

    void scoreWith(Score& s) const {
        const auto rank = s.rankIsText ? std::optional<std::string_view>(s.rank) : std::nullopt;
        const auto grade = s.gradeIsText ? std::optional<std::string_view>(s.grade) : std::nullopt;
        s.ind =
            participationPoints(points, PointConsumer::Standings, rank, grade, QStringLiteral("s"));
        s.grp =
            participationPoints(points, PointConsumer::Standings, rank, grade, QStringLiteral("g"));
    }

    Program& programNumbered(std::uint32_t n) {
        if (program.size() <= n) program.resize(n + 1);
        return program[n];
    }

    void readAllPrograms() {
        programChanges = Changes{false, {}};
        for (Program& p : program) p.present = false;
        programs.forEachTextFields(
            scoring_detail::programFieldNames(), [&](const Key& key, const TextFields& f) {
                if (auto info = scoring_detail::programInfo(programs, key, f))
                    programNumbered(programIds.number(key.asText())) = {true, std::move(*info)};
            });
    }

    void readProgram(const Key& key) {
        ++upkeep.keyedReads;
        if (key.isInt()) return;  // never named by a participation
        Program& p = programNumbered(programIds.number(key.asText()));
        p.present = false;
        programs.readTextFields(key, scoring_detail::programFieldNames(), [&](const TextFields& f) {
            if (auto info = scoring_detail::programInfo(programs, key, f))
                p = {true, std::move(*info)};
        });
    }

    // The row of a ranked participation read in place; nothing for one that is not ranked or
    // does not convert.
    std::optional<Row> rowOf(const Key& key, const TextFields& read) {
        const auto f = scoring_detail::rankedFields(participations, key, read);
        if (!f) return std::nullopt;
        const std::string scoreText = scoreKey(*f);
        const std::uint32_t score = scoreKeys.number(scoreText);
        if (score == scores.size()) {
            Score s{std::string(f->rank), std::string(f->grade), f->rankIsText, f->gradeIsText};
            scoreWith(s);
            scores.push_back(std::move(s));
        }
        const std::uint32_t programNumber = programIds.number(f->programid);
        programNumbered(programNumber);
        keys.push_back(key);
        return Row{static_cast<std::uint32_t>(keys.size() - 1), programNumber,
                   teams.number(f->campusId), students.number(f->studentid), score};
    }

    void readAllParticipations() {
        participationChanges = Changes{false, {}};
        ++upkeep.participationReads;
        rows.clear();
        keys.clear();
        teams.clear();
        students.clear();
        rows.reserve(participations.count() / 8);
        keys.reserve(participations.count() / 8);
        participations.forEachTextFields(scoring_detail::kParticipationFieldNames,
                                         [&](const Key& key, const TextFields& read) {
                                             if (auto row = rowOf(key, read)) rows.push_back(*row);
                                         });
    }

    // The row read now for `key` (the key's current record), if it is ranked and converts.
    std::optional<Row> readParticipation(const Key& key) {
        ++upkeep.keyedReads;
        std::optional<Row> row;
        participations.readTextFields(key, scoring_detail::kParticipationFieldNames,
                                      [&](const TextFields& read) { row = rowOf(key, read); });
        return row;
    }

    bool rowBefore(const Row& row, const Key& key) const { return keys[row.key] < key; }

    // Replaces the rows of the changed keys (in key order, each once) by what the box holds now.
    void mergeParticipations(const std::vector<Key>& changed) {
        if (changed.size() <= kOneByOne) {
            for (const Key& key : changed) {
                auto at = std::lower_bound(
                    rows.begin(), rows.end(), key,
                    [this](const Row& row, const Key& k) { return rowBefore(row, k); });
                if (at != rows.end() && keys[at->key] == key) at = rows.erase(at);
                if (auto row = readParticipation(key)) rows.insert(at, *row);
            }
            return;
        }
        std::vector<Row> fresh;
        for (const Key& key : changed)
            if (auto row = readParticipation(key)) fresh.push_back(*row);
        std::vector<Row> merged;
        merged.reserve(rows.size() + fresh.size());
        auto next = changed.begin();
        auto add = fresh.begin();
        for (const Row& row : rows) {
            const Key& key = keys[row.key];
            while (next != changed.end() && *next < key) ++next;
            while (add != fresh.end() && keys[add->key] < key) merged.push_back(*add++);
            if (next != changed.end() && *next == key) continue;  // replaced by what is read now
            merged.push_back(row);
        }
        merged.insert(merged.end(), add, fresh.end());
        rows.swap(merged);
    }

    // Brings the members up to date with the participation box.
    void syncMembers() {
        if (memberChanges.all) {
            readAllMembers();
        } else if (!memberChanges.keys.empty()) {
            mergeMembers(takeKeys(memberChanges));
        }
    }

    void readAllMembers() {
        memberChanges = Changes{false, {}};
        ++upkeep.memberReads;
        members.clear();
        const std::size_t count = participations.count();
        members.keys.reserve(count);
        members.program.reserve(count);
        members.student.reserve(count);
        participations.forEachTextFields(kMemberFields, [&](const Key& key, const TextFields& f) {
            if (!f.isMap) {
                noteSkippedRecord(participations.name(), key);
                return;
            }
            members.add({key, Members::hashOf(f[0]), Members::hashOf(f[1])});
        });
    }

    // The member under `key` as the box holds it now; nothing when the key is gone or holds no
    // map.
    std::optional<Members::One> readMember(const Key& key) {
        ++upkeep.keyedReads;
        std::optional<Members::One> member;
        participations.readTextFields(key, kMemberFields, [&](const TextFields& f) {
            if (!f.isMap) {
                noteSkippedRecord(participations.name(), key);
                return;
            }
            member = Members::One{key, Members::hashOf(f[0]), Members::hashOf(f[1])};
        });
        return member;
    }

    // Replaces the members of the changed keys (in key order, each once) by what the box holds
    // now: in place when few change, as a result's save does, else in one merge.
    void mergeMembers(const std::vector<Key>& changed) {
        Members& m = members;
        if (changed.size() <= kOneByOne) {
            for (const Key& key : changed) {
                const auto at = std::lower_bound(m.keys.begin(), m.keys.end(), key);
                const auto i = at - m.keys.begin();
                const bool known = at != m.keys.end() && *at == key;
                const auto now = readMember(key);
                if (known && now) {
                    m.program[std::size_t(i)] = now->program;
                    m.student[std::size_t(i)] = now->student;
                } else if (known) {
                    m.keys.erase(at);
                    m.program.erase(m.program.begin() + i);
                    m.student.erase(m.student.begin() + i);
                } else if (now) {
                    m.keys.insert(at, now->key);
                    m.program.insert(m.program.begin() + i, now->program);
                    m.student.insert(m.student.begin() + i, now->student);
                }
            }
            return;
        }
        std::vector<Members::One> fresh;
        for (const Key& key : changed)
            if (auto one = readMember(key)) fresh.push_back(std::move(*one));
        Members merged;
        merged.keys.reserve(m.keys.size() + fresh.size());
        merged.program.reserve(m.keys.size() + fresh.size());
        merged.student.reserve(m.keys.size() + fresh.size());
        auto next = changed.begin();
        auto add = fresh.begin();
        for (std::size_t i = 0; i < m.keys.size(); ++i) {
            const Key& key = m.keys[i];
            while (next != changed.end() && *next < key) ++next;
            while (add != fresh.end() && add->key < key) merged.add(*add++);
            if (next != changed.end() && *next == key) continue;  // replaced by what is read now
            merged.add({key, m.program[i], m.student[i]});
        }
        for (; add != fresh.end(); ++add) merged.add(*add);
        m = std::move(merged);
    }

    // The keys of the members whose field `field` (in kMemberFields) is the text `text`.
    std::vector<Key> membersWith(std::size_t field, std::string_view text) {
        syncMembers();
        const std::vector<std::uint32_t>& hashes = field == 0 ? members.program : members.student;
        const std::uint32_t wanted = Members::hashOf(text);
        const std::string_view name[] = {kMemberFields[field]};
        std::vector<Key> out;
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            if (hashes[i] != wanted) continue;
            const Key& key = members.keys[i];
            participations.readTextFields(key, name, [&](const TextFields& f) {
                if (f[0].asText() == text) out.push_back(key);
            });
        }
        return out;
    }

    const std::vector<Totals>& teamTotals() {
        if (totalsAt == generation) return totals;
        totals.assign(teams.size(), Totals{});
        for (const Row& row : rows) {
            const Program& p = program[row.program];
            if (!p.present || !p.info.announced || p.info.slot == scoring_detail::kSectionZz)
                continue;
            const Score& s = scores[row.score];
            const std::int64_t earned = p.info.individual ? s.ind : s.grp;
            Totals& t = totals[row.team];
            if (p.info.slot != scoring_detail::kSectionOther) {
                const auto slot = static_cast<std::size_t>(p.info.slot);
                t[slot] = addPoints(t[slot], earned);
            }
            t[kAllColumn] = addPoints(t[kAllColumn], earned);
        }
        totalsAt = generation;
        return totals;
    }

    std::shared_ptr<const RankedByProgram> rankedLists() {
        if (rankedAt == generation && ranked) return ranked;
        auto byProgram = std::make_shared<RankedByProgram>();
        for (const Row& row : rows) {
            (*byProgram)[scoring_detail::toQString(programIds.text(row.program))].push_back(
                RankedEntry{keyText(keys[row.key]),
                            scoring_detail::toQString(students.text(row.student)),
                            scoring_detail::toQString(scores[row.score].rank),
                            scoring_detail::toQString(scores[row.score].grade)});
        }
        for (auto& [id, entries] : *byProgram) scoring_detail::orderByRank(entries);
        ranked = std::move(byProgram);
        rankedAt = generation;
        return ranked;
    }
};

RankedIndex::RankedIndex(Box& participations, Box& programs, Box& rankPoint)
    : d_(std::make_unique<Impl>(participations, programs, rankPoint)) {
    d_->listeners[0] =
        participations.listen([rows = d_->track(d_->participationChanges, d_->participations),
                               members = d_->track(d_->memberChanges, d_->participations)](
                                  std::span<const BoxEvent> events) {
            rows(events);
            members(events);
        });
    d_->listeners[1] = programs.listen(d_->track(d_->programChanges, d_->programs));
    d_->listeners[2] = rankPoint.listen([impl = d_.get()](std::span<const BoxEvent>) {
        ++impl->generation;
        impl->pointsChanged = true;
    });
}

RankedIndex::~RankedIndex() {
    d_->participations.unlisten(d_->listeners[0]);
    d_->programs.unlisten(d_->listeners[1]);
    d_->rankPoint.unlisten(d_->listeners[2]);
}

namespace {

// The index ofDb() made last, while somebody holds it.
std::weak_ptr<RankedIndex>& madeOverDb() {
    static std::weak_ptr<RankedIndex> made;
    return made;
}

}  // namespace

std::shared_ptr<RankedIndex> RankedIndex::heldOver(const Box& participations) {
    auto live = madeOverDb().lock();
    if (live && &live->d_->participations == &participations) return live;
    return nullptr;
}

std::shared_ptr<RankedIndex> RankedIndex::ofDb() {
    std::weak_ptr<RankedIndex>& current = madeOverDb();
    if (!DB::programList || !DB::program || !DB::rankPoint) return nullptr;
    if (auto live = current.lock()) {
        if (&live->d_->participations == DB::programList && &live->d_->programs == DB::program &&
            &live->d_->rankPoint == DB::rankPoint)
            return live;
    }
    auto made = std::make_shared<RankedIndex>(*DB::programList, *DB::program, *DB::rankPoint);
    current = made;
    return made;
}

Standings RankedIndex::standings(const Box& teams, const QString& sectionFilter) {
    d_->sync();
    const std::vector<Totals>& totals = d_->teamTotals();
    Standings standings;
    for (TeamObj& team : readRecords<TeamObj>(teams)) {
        StandingsEntry entry{std::move(team), {}};
        const std::uint32_t n = d_->teams.find(entry.team.campusId.toStdString());
        if (n != kNone) entry.points = totals[n];
        standings.push_back(std::move(entry));
    }
    orderStandings(standings, sectionFilter);
    return standings;
}

TeamSums RankedIndex::teamViewSums(const QString& campusId) {
    d_->sync();
    TeamSums sums;
    const std::uint32_t n = d_->teams.find(campusId.toStdString());
    if (n == kNone) return sums;
    const Totals& t = d_->teamTotals()[n];
    // Only the five sections have a tile; "zz" and any other section add nothing here.
    for (std::size_t i = 0; i < sums.sections.size(); ++i) {
        sums.sections[i] = t[i];
        sums.total = addPoints(sums.total, t[i]);
    }
    return sums;
}

std::vector<ChampionRow> RankedIndex::championRows(const Box& students, const QString& section) {
    d_->sync();
    const std::string wanted = section.toStdString();
    // Students in the order they are first met, with their points so far.
    std::vector<std::pair<std::uint32_t, std::int64_t>> met;
    std::vector<std::uint32_t> position(d_->students.size(), kNone);
    for (const Row& row : d_->rows) {
        const Program& p = d_->program[row.program];
        // Individual programs of the section only, announced or not.
        if (!p.present || !p.info.individual || p.info.section != wanted) continue;
        const std::int64_t earned = d_->scores[row.score].ind;
        std::uint32_t& at = position[row.student];
        if (at == kNone) {
            at = static_cast<std::uint32_t>(met.size());
            met.emplace_back(row.student, earned);
        } else {
            met[at].second = addPoints(met[at].second, earned);
        }
    }
    std::vector<ChampionRow> rows;
    rows.reserve(met.size());
    for (const auto& [student, earned] : met) {
        const std::string& id = d_->students.text(student);
        rows.push_back(ChampionRow{.id = scoring_detail::toQString(id),
                                   .point = earned,
                                   .student = readRecord<StudentObj>(students, Key(id)),
                                   .place = 0,
                                   .team = {}});
    }
    orderChampions(rows);
    return rows;
}

std::shared_ptr<const RankedByProgram> RankedIndex::rankedByProgram() {
    d_->sync();
    return d_->rankedLists();
}

QSet<QString> RankedIndex::enteredPrograms() { return ::enteredPrograms(*rankedByProgram()); }

std::size_t RankedIndex::rankedCount() {
    d_->sync();
    return d_->rows.size();
}

std::size_t RankedIndex::announcedPrograms() {
    d_->sync();
    std::size_t n = 0;
    for (const Program& p : d_->program) n += p.present && p.info.announced;
    return n;
}

std::vector<Key> RankedIndex::participationsOfProgram(std::string_view programId) {
    return d_->membersWith(0, programId);
}

std::vector<Key> RankedIndex::participationsOfStudent(std::string_view studentId) {
    return d_->membersWith(1, studentId);
}

RankedIndex::Upkeep RankedIndex::upkeep() const { return d_->upkeep; }
