/*
 * Holds the fest as four JSON arrays in memory, moves them to and from the state file, and hands
 * them out as ready-made reply bodies. A state starts in fromSample or load, and both end with
 * buildIndexes, which the uploads need to turn an id into an array position. setResult and
 * setProgramFlag edit a record in place and invalidate the cached body built from it, so the next
 * request serialises it afresh. The positions stay right because no record is added or removed
 * after indexing. Writing to disk is a separate step, through save.
 */
#include "fest_state.h"

#include <QFile>
#include <QSaveFile>
#include <array>

namespace fest {
namespace {

// save writes this kind and version and load insists on both, so changing either one makes
// existing state files unreadable.
constexpr const char* kStateKind = "zelvari-fest-server-state";
constexpr int kStateVersion = 1;

const std::array<const char*, 7> kGrades = {"aplus", "a", "bplus", "b", "cplus", "c", "nograde"};
const std::array<const char*, 4> kRanks = {"0", "1", "2", "3"};

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<const char*, N>& allowed) {
    // Comparing through std::string compares the text, not the pointers, and it is exact: "A" does
    // not match "a".
    for (const char* candidate : allowed)
        if (value == candidate) return true;
    return false;
}

// Every record of a state file must be an object whose key member is a text.
bool recordsValid(const Json& records, const char* keyMember, std::string& error,
                  const char* kind) {
    if (!records.is_array()) {
        error = std::string("\"") + kind + "\" is not an array";
        return false;
    }
    for (const Json& record : records) {
        // The order matters: the const [] may only be used on an object that has the member. A
        // record with "id":7 is refused and one with "id":"7" passes, because buildIndexes reads
        // the ids as texts. An empty array passes as well.
        if (!record.is_object() || !record.contains(keyMember) || !record[keyMember].is_string()) {
            error = std::string("a record of \"") + kind + "\" has no text \"" + keyMember + "\"";
            return false;
        }
    }
    return true;
}

// One record per line: the file stays readable and diffable by eye.
void appendArray(std::string& out, const char* name, const Json& records, bool last) {
    out += "\"";
    out += name;
    out += "\": [";
    bool first = true;
    for (const Json& record : records) {
        // The comma goes before every record but the first, since JSON allows none after the last
        // one.
        out += first ? "\n" : ",\n";
        out += record.dump();
        first = false;
    }
    out += last ? "\n]\n" : "\n],\n";
}

}  // namespace

FestState FestState::fromSample(SampleKind kind, std::uint64_t seed) {
    FestState state;
    state.sample_ = sampleName(kind);
    state.seed_ = seed;
    state.records_ = generateSample(kind, seed);
    state.buildIndexes();
    return state;
}

std::optional<FestState> FestState::load(const QString& path, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read the state file: " + file.errorString().toStdString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // The final false turns parse exceptions off; broken text gives a discarded value, which the
    // next test catches.
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "the state file is not a JSON object";
        return std::nullopt;
    }
    if (root.value("kind", "") != kStateKind || root.value("version", 0) != kStateVersion) {
        error = "the state file is not a fest-server state of version 1";
        return std::nullopt;
    }
    FestState state;
    state.sample_ = root.value("sample", "");
    state.seed_ = root.value("seed", std::uint64_t{0});
    // Needs a name because the references below may bind to it, which spares copying the large
    // arrays before they are checked. A missing member thus counts as an array without records,
    // while one of another type is refused.
    const Json empty = Json::array();
    const Json& programs = root.contains("programs") ? root["programs"] : empty;
    const Json& students = root.contains("students") ? root["students"] : empty;
    const Json& teams = root.contains("teams") ? root["teams"] : empty;
    const Json& participations = root.contains("participations") ? root["participations"] : empty;
    if (!recordsValid(programs, "id", error, "programs") ||
        !recordsValid(students, "id", error, "students") ||
        !recordsValid(teams, "campusId", error, "teams") ||
        !recordsValid(participations, "id", error, "participations"))
        return std::nullopt;
    state.records_.programs = programs;
    state.records_.students = students;
    state.records_.teams = teams;
    state.records_.participations = participations;
    state.buildIndexes();
    return state;
}

bool FestState::save(const QString& path, std::string& error) const {
    std::string out = "{\n";
    out += "\"kind\": \"" + std::string(kStateKind) + "\",\n";
    out += "\"version\": " + std::to_string(kStateVersion) + ",\n";
    // Going through Json quotes and escapes the text. The seed is written bare, so that load reads
    // it back as a number.
    out += "\"sample\": " + Json(sample_).dump() + ",\n";
    out += "\"seed\": " + std::to_string(seed_) + ",\n";
    appendArray(out, "programs", records_.programs, false);
    appendArray(out, "students", records_.students, false);
    appendArray(out, "teams", records_.teams, false);
    appendArray(out, "participations", records_.participations, true);
    out += "}\n";

    // QSaveFile writes a temporary file in the same folder, flushes it to disk and renames it
    // over the old state only when everything was written.
    QSaveFile file(path);
    // The steps run left to right and stop at the first failure. A short write therefore never
    // reaches commit(), and the previous state file stays as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(out.data(), static_cast<qint64>(out.size())) !=
            static_cast<qint64>(out.size()) ||
        !file.commit()) {
        error = "cannot write the state file: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

// Maps each id to its position in the array. If an id occurs twice, the later record is the one
// that uploads change.
void FestState::buildIndexes() {
    programIndex_.clear();
    participationIndex_.clear();
    for (std::size_t i = 0; i < records_.programs.size(); ++i)
        programIndex_[records_.programs[i]["id"].get<std::string>()] = i;
    for (std::size_t i = 0; i < records_.participations.size(); ++i)
        participationIndex_[records_.participations[i]["id"].get<std::string>()] = i;
}

// Serialises only when the cache is marked invalid, otherwise returns the stored bytes. The two
// status texts are pasted in without escaping, so they must not contain quotes or backslashes.
const QByteArray& FestState::cached(CachedReply& cache, const char* statusMember,
                                    const char* statusValue, const Json& data) {
    if (!cache.valid) {
        std::string body =
            std::string("{\"") + statusMember + "\":\"" + statusValue + "\",\"data\":";
        body += data.dump();
        body += "}";
        cache.bytes = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
        cache.valid = true;
    }
    return cache.bytes;
}

const QByteArray& FestState::programsReply() {
    return cached(programsReply_, "statusMsg", "AVAILABLE", records_.programs);
}
const QByteArray& FestState::studentsReply() {
    return cached(studentsReply_, "statusMsg", "AVAILABLE", records_.students);
}
const QByteArray& FestState::teamsReply() {
    return cached(teamsReply_, "statusMsg", "AVAILABLE", records_.teams);
}
const QByteArray& FestState::participationsReply() {
    return cached(participationsReply_, "status", "available", records_.participations);
}

ChangeResult FestState::setResult(const std::string& participationId, const std::string& grade,
                                  const std::string& rank) {
    // All three checks come before the first write, so a refused upload leaves the record and the
    // cached reply untouched.
    const auto found = participationIndex_.find(participationId);
    if (found == participationIndex_.end()) return {"unknown participation id"};
    if (!oneOf(grade, kGrades)) return {"invalid grade"};
    if (!oneOf(rank, kRanks)) return {"invalid rank"};
    Json& record = records_.participations[found->second];
    record["grade"] = grade;
    record["rank"] = rank;
    participationsReply_.valid = false;
    return {};
}

ChangeResult FestState::setProgramFlag(const std::string& programId, const std::string& flag,
                                       const std::string& value) {
    const auto found = programIndex_.find(programId);
    if (found == programIndex_.end()) return {"unknown program id"};
    if (value != "0" && value != "1") return {"invalid sync value"};
    // The flag becomes the member name just as the caller gives it; only the id and the value are
    // tested here.
    records_.programs[found->second][flag] = value;
    programsReply_.valid = false;
    return {};
}

}  // namespace fest
